#include "app/frame/grid_freshness.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <vector>

#include "app/frame/fetch_starts/derived_layers.hpp"
#include "app/frame/lightning.hpp"
#include "app/pane/pane.hpp"
#include "app/pane/time_labels.hpp"
#include "app/render/field_ramps.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"

namespace gustline {
namespace {

namespace rq = layer_request;
using K = GridOverlayKind;
using std::chrono::minutes;

// A reason line fits the legend's width.
constexpr std::size_t kGridReasonChars = 40;

// Cut after its last whole word that fits (or its last whole character, for
// a long word).
std::string grid_cut(std::string text) {
  if (text.size() <= kGridReasonChars) return text;
  std::size_t at = kGridReasonChars;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  if (const auto space = text.rfind(' ', at); space != std::string::npos && space > kGridReasonChars / 2)
    at = space;
  return text.substr(0, at) + "…";
}

// "12 min", "5 h", "3 days".
std::string grid_age_text(base::SysTime::duration age) {
  const auto span = std::chrono::floor<std::chrono::seconds>(age);
  if (span >= std::chrono::hours(48)) return fmt::format("{} days", span / std::chrono::hours(24));
  return freshness_span_text(span);
}

// Why the layer is stale, short enough for the legend's width; the pill
// names the feed's failure in full, with its last good answer and next try.
std::string grid_stale_reason(const GridLayerFreshness& f, base::SysTime now) {
  if (f.feed) switch (f.feed->reason) {
      case StaleReason::Failed: {
        const std::string first_line = f.feed->failure.substr(0, f.feed->failure.find('\n'));
        return grid_cut(first_line.empty() ? std::string("the last fetch failed") : first_line);
      }
      case StaleReason::Stalled:
        return "the fetch has hung";
      case StaleReason::Overdue:
        return f.feed->last_good ? "no new answer for " + grid_age_text(now - *f.feed->last_good)
                                 : std::string("no answer yet");
    }
  return "valid " + grid_age_text(now - *f.valid) + " ago";
}

// Before a layer's first field: "loading…", unless its feed answered with
// nothing to draw (no flash in the lightning window).
std::string grid_waiting_text(const AppFeeds& feeds, GridOverlayKind kind) {
  if (kind == K::GlmFed)
    if (const FeedFreshness* feed = feeds.freshness.find(kLightningFeedSlot); feed && feed->last_good)
      return "no flashes lately";
  return "loading…";
}

}  // namespace

std::optional<LayerSlot> grid_kind_slot(GridOverlayKind kind) {
  if (is_derived_layer_kind(kind)) return std::nullopt;
  switch (kind) {
    case K::Hrrr:
      return layer_slot_of(rq::HrrrField{});
    case K::ModelDiff:
      return layer_slot_of(rq::ModelDifference{});
    case K::SnowBands:
      return layer_slot_of(rq::SnowBands{});
    case K::SnowAnalysis:
      return layer_slot_of(rq::SnowAnalysis{});
    case K::Mosaic:
      return layer_slot_of(rq::Level3Mosaic{});
    case K::GlmFed:
      // The satellite polls, which the density is binned from each minute.
      return LayerSlot(kLightningFeedSlot);
    default:
      // Every other field fills the grid slot of its own kind, whichever
      // feed fetches it.
      return layer_slot_of(rq::Mrms{{}, static_cast<std::uint8_t>(kind)});
  }
}

std::optional<std::chrono::minutes> grid_valid_age_limit(GridOverlayKind kind) {
  if (is_derived_layer_kind(kind)) return std::nullopt;
  // Accumulations and swaths the mosaic renews hourly or slower; the daily
  // snowfall analysis; the hourly regional runs, out an hour or two after
  // their time; the global runs, six hours apart and out some five hours
  // after. Every other field is an observation a few minutes apart.
  struct Lag {
    std::vector<GridOverlayKind> kinds;
    minutes limit;
  };
  static const Lag kLags[] = {
      {{K::Qpe1h, K::Qpe24h, K::HailSwath, K::FlashFlood}, minutes(180)},
      {{K::SnowAnalysis}, minutes(36 * 60)},
      {{K::Hrrr, K::Cape, K::Srh, K::UpdraftHelicity, K::Smoke, K::Snowfall, K::ThunderProb}, minutes(4 * 60)},
      {{K::GlobalMslp, K::GlobalHeight500, K::GlobalTemp2m, K::GlobalWind10m, K::GlobalPrecip, K::ModelDiff},
       minutes(18 * 60)},
  };
  for (const Lag& lag : kLags)
    if (std::ranges::find(lag.kinds, kind) != lag.kinds.end()) return lag.limit;
  return minutes(30);
}

GridLayerFreshness grid_layer_freshness(const AppMapState& map, const AppFeeds& feeds, GridOverlayKind kind,
                                        base::SysTime now) {
  GridLayerFreshness out;
  if (const auto it = map.grid_valid_times.find(kind);
      it != map.grid_valid_times.end() && it->second.time_since_epoch().count() != 0)
    out.valid = std::chrono::time_point_cast<std::chrono::milliseconds>(it->second);
  if (const auto slot = grid_kind_slot(kind))
    if (const FeedFreshness* feed = feeds.freshness.find(*slot)) out.feed = feed_staleness(*slot, *feed, now);
  if (out.valid)
    if (const auto limit = grid_valid_age_limit(kind)) out.valid_too_old = now - *out.valid > *limit;
  return out;
}

std::string grid_layer_title(GridOverlayKind kind) {
  if (const FieldRamp* ramp = field_ramp(kind)) return std::string(ramp->name);
  switch (kind) {
    case K::Mrms:
      return "National mosaic";
    case K::Hrrr:
      return "HRRR future radar";
    case K::Lightning:
      return "Lightning density";
    case K::Mosaic:
      return "Seamless mosaic";
    case K::CompositeLocal:
      return "Composite reflectivity";
    case K::ModelDiff:
      return "Model difference";
    default:
      return "Field";
  }
}

std::vector<FieldTimeLine> pane_grid_time_lines(const AppMapState& map, const AppSettings& settings,
                                                const AppFeeds& feeds, const Pane& pane, base::SysTime now) {
  std::vector<FieldTimeLine> lines;
  const date::time_zone* zone = site_time_zone(pane.site, settings.settings.time_display);
  std::size_t shown = 0;
  for (const GridOverlayKind kind : fields_in_legend_order(pane.fields_on)) {
    if (shown++ == kGridTimeLinesShown) break;
    if (grid_kind_live_only(kind) && !pane.live) {
      lines.push_back({grid_layer_title(kind) + " · live only", false});
      continue;
    }
    const GridLayerFreshness f = grid_layer_freshness(map, feeds, kind, now);
    const std::string title = grid_layer_title(kind);
    // One state at a time: loading, failed before anything came, or the
    // field's time (with why it is stale under it).
    if (!f.valid) {
      if (f.feed)
        lines.push_back({title + " · ⚠ " + grid_stale_reason(f, now), true});
      else
        lines.push_back({title + " · " + grid_waiting_text(feeds, kind), false});
      continue;
    }
    lines.push_back(
        {title + " · valid " + format_local_time_label(std::chrono::floor<std::chrono::seconds>(*f.valid), zone),
         false});
    if (f.feed || f.valid_too_old) lines.push_back({"⚠ " + grid_stale_reason(f, now), true});
  }
  return lines;
}

bool grid_kind_live_only(GridOverlayKind kind) {
  return kind == K::HailMehs || kind == K::HailPosh;
}

void drop_live_only_grid_layers(std::vector<std::pair<GridOverlayKind, float>>& layers, const Pane& pane) {
  if (pane.live) return;
  std::erase_if(layers, [](const auto& layer) { return grid_kind_live_only(layer.first); });
}

void dim_stale_grid_layers(std::vector<std::pair<GridOverlayKind, float>>& layers, const AppMapState& map,
                           const AppFeeds& feeds, base::SysTime now) {
  for (auto& [kind, opacity] : layers)
    if (grid_layer_freshness(map, feeds, kind, now).stale()) opacity *= kStaleLayerStrength;
}

}  // namespace gustline
