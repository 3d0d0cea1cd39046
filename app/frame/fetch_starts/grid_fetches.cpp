/*
 * Decides which gridded overlays to request this frame and returns the requests without sending
 * them. A kind must be wanted, usually because some pane shows it, and then either its interval
 * has run out or the selection it was last requested with has changed. The start times by kind,
 * and the last requested model, hour, field or window, live in the shared FetchStarts. They are
 * written at the moment a request is queued, not when it is answered, so asking again in the next
 * frame yields nothing new. The contour field keeps its own timer instead of one in the table by
 * kind.
 */
#include "app/frame/fetch_starts/grid_fetches.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "app/frame/fetch_starts/start_rules.hpp"
#include "app/pane/mosaic_sites.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/view_bounds.hpp"

namespace gustline {
namespace {

namespace rq = layer_request;
using K = GridOverlayKind;

// The kind as the byte that requests carry. The cast keeps eight bits, so kinds must stay below
// 256 to remain distinct.
std::uint8_t overlay_byte(GridOverlayKind kind) {
  return static_cast<std::uint8_t>(kind);
}

void record_grid_start(AppFeeds& feeds, GridOverlayKind kind, Instant now) {
  feeds.fetch_starts.grid_started_at[kind] = now;
}

void grid_fetches_mosaic(AppMapState& map, AppFeeds& feeds, Instant now, std::vector<LayerRequest>& out) {
  // Any pane may show the mosaic, but the sites come from the active pane's view, so that view
  // must have been laid out and the pane must be live.
  if (!grid_kind_shown(map, K::Mosaic) || !view_laid_out(map)) return;
  const Pane& pane = map.panes.at(map.active_pane);
  if (!pane.live) return;
  const ViewBounds v = active_pane_view_bounds(map);
  // ViewBox takes west, east, south, north, which is not the order of the bounds given to
  // plug-ins.
  auto sites = choose_mosaic_sites(pane.site.value_or(""), dezova::ViewBox{v.west, v.east, v.south, v.north});
  if (sites.empty()) return;
  FetchStarts& s = feeds.fetch_starts;
  const StartBox bounds = start_box_of(v);
  const bool due = grid_kind_due(feeds, K::Mosaic, now);
  // While the box is the one of the last start, only the interval counts. The site list in the
  // feed store is not written here, so without this test a still view whose list differs from it
  // would start again every frame. After a move, a new list starts at once. A move that leaves the
  // list the same waits for the interval.
  const bool start = (s.mosaic_bounds == bounds) ? due : (sites != feeds.feeds.mosaic_sites || due);
  if (!start) return;
  record_grid_start(feeds, K::Mosaic, now);
  s.mosaic_bounds = bounds;
  out.push_back(rq::Level3Mosaic{std::move(sites)});
}

void grid_fetches_hrrr_param(const AppMapState& map, AppFeeds& feeds, Instant now, std::vector<LayerRequest>& out) {
  FetchStarts& s = feeds.fetch_starts;
  auto& result = feeds.feeds.contours;
  // The field the palette's "Contours: …" rows and the layer options set.
  const auto field = static_cast<std::uint8_t>(map.contour_field);
  if (field == 0) {
    result.clear();
    // Forgetting the model makes the next switch-on count as a change. Field 3 switched off and
    // back on after 10 s is thus requested at once, though 900 s have not passed, which is needed
    // because its contours were just emptied.
    s.hrrr_param_last_model = kNeverRequested;
    return;
  }
  const bool changed = s.hrrr_param_last_model == kNeverRequested || field != s.hrrr_param_last_field ||
                       s.meso_model != s.hrrr_param_last_model;
  // A changed field or model empties the contours, so lines of the old selection are not shown
  // under the new one. A plain refresh leaves them in place while the new request is out.
  if (changed) {
    result.clear();
  } else if (!interval_passed(s.hrrr_param_at, now, std::chrono::seconds(900))) {
    return;
  }
  s.hrrr_param_at = now;
  s.hrrr_param_last_field = field;
  s.hrrr_param_last_model = s.meso_model;
  out.push_back(rq::Contours{s.meso_model, field});
}

// Each kind listed here needs a case in mrms_product_path; one without would be requested with an
// empty path.
constexpr std::array kMrmsKinds = {K::Mrms, K::PrecipType, K::PrecipRate, K::Qpe1h, K::Qpe24h, K::FlashFlood,
                                   K::HailSwath, K::Rotation, K::Mesh, K::AzShear, K::Lightning};

void grid_fetches_mrms(AppMapState& map, AppSettings& settings, AppFeeds& feeds, Instant now,
                       std::vector<LayerRequest>& out) {
  for (const auto kind : kMrmsKinds) {
    // The precipitation tint setting needs the precipitation type grid even when no pane shows
    // that overlay.
    const bool wanted =
        grid_kind_shown(map, kind) || (kind == K::PrecipType && settings.settings.precip_tint);
    if (!wanted || !grid_kind_due(feeds, kind, now)) continue;
    record_grid_start(feeds, kind, now);
    out.push_back(
        rq::Mrms{std::string(mrms_product_path(kind, map.mesh_window_minutes, map.rotation_track_minutes,
                                               settings.settings.lightning_minutes)),
                 overlay_byte(kind)});
  }
}

void grid_fetches_models(AppMapState& map, AppFeeds& feeds, Instant now, std::vector<LayerRequest>& out) {
  FetchStarts& s = feeds.fetch_starts;
  if (grid_kind_shown(map, K::SnowBands) && grid_kind_due(feeds, K::SnowBands, now)) {
    record_grid_start(feeds, K::SnowBands, now);
    out.push_back(rq::SnowBands{});
  }
  // Both kinds use one request type. The mixed-layer choice, the model and the depth are read when
  // the request is made, and the overlay byte tells the two apart.
  for (const auto kind : {K::Cape, K::Srh}) {
    if (!grid_kind_shown(map, kind) || !grid_kind_due(feeds, kind, now)) continue;
    record_grid_start(feeds, kind, now);
    out.push_back(rq::RegionalField{static_cast<std::uint8_t>(s.cape_mixed_layer ? 1 : 0), s.meso_model,
                                    overlay_byte(kind), s.srh_depth_km});
  }
  constexpr std::array<std::pair<GridOverlayKind, std::uint8_t>, 5> kGlobal = {
      {{K::GlobalMslp, 0}, {K::GlobalHeight500, 1}, {K::GlobalTemp2m, 2}, {K::GlobalWind10m, 3}, {K::GlobalPrecip, 4}}};
  for (const auto& [kind, field] : kGlobal) {
    if (!grid_kind_shown(map, kind)) continue;
    // The last model and hour are kept for each kind, not once for all five. Going from hour 6 to
    // hour 12 with pressure and precipitation shown queues two requests in that frame, whatever
    // their age. A hidden kind keeps its old pair and is found changed when it is next shown.
    const auto it = s.global_model_requests.find(kind);
    const bool changed = it == s.global_model_requests.end() || it->second.first != s.global_model ||
                         it->second.second != s.global_model_hour;
    if (!changed && !grid_kind_due(feeds, kind, now)) continue;
    record_grid_start(feeds, kind, now);
    s.global_model_requests[kind] = {s.global_model, s.global_model_hour};
    out.push_back(rq::GlobalField{s.global_model_hour, overlay_byte(kind), field, s.global_model});
  }
  if (grid_kind_shown(map, K::ModelDiff)) {
    const std::uint8_t field = feeds.model_diff_selector;
    // The sentinel makes the first showing count as a change. Afterwards a new field or a new hour
    // starts at once, and the same pair waits for the 1800 s interval.
    const bool changed = s.model_diff_last_field == kNeverRequested || s.model_diff_last_field != field ||
                         s.model_diff_last_hour != s.global_model_hour;
    if (changed || grid_kind_due(feeds, K::ModelDiff, now)) {
      record_grid_start(feeds, K::ModelDiff, now);
      s.model_diff_last_field = field;
      s.model_diff_last_hour = s.global_model_hour;
      out.push_back(rq::ModelDifference{s.global_model_hour, field});
    }
  }
  for (const auto kind : {K::UpdraftHelicity, K::Smoke, K::Snowfall, K::ThunderProb}) {
    if (!grid_kind_shown(map, kind)) continue;
    const auto it = s.hrrr_hours_requests.find(kind);
    // The forecast hour is remembered by kind, so a step from hour 3 to hour 4 requests every
    // shown kind of this loop again, each with its own entry updated.
    const bool changed = it == s.hrrr_hours_requests.end() || it->second != s.hrrr_hour;
    if (!changed && !grid_kind_due(feeds, kind, now)) continue;
    record_grid_start(feeds, kind, now);
    s.hrrr_hours_requests[kind] = s.hrrr_hour;
    out.push_back(rq::HrrrProduct{overlay_byte(kind), s.hrrr_hour});
  }
}

}  // namespace

std::chrono::seconds grid_refresh_interval(GridOverlayKind kind) {
  using std::chrono::seconds;
  switch (kind) {
    case K::AzShear:
    case K::Lightning:
    case K::CompositeLocal:
    case K::VilLocal:
    case K::VilDensity:
    case K::EtopLocal:
    case K::HailMehs:
    case K::HailPosh:
    case K::GlmFed:
      return seconds(60);
    case K::HailSwath:
      return seconds(300);
    case K::UpdraftHelicity:
    case K::Snowfall:
      return seconds(600);
    case K::Cape:
    case K::Srh:
    case K::Smoke:
    case K::ThunderProb:
      return seconds(900);
    case K::SnowAnalysis:
    case K::GlobalMslp:
    case K::GlobalHeight500:
    case K::GlobalTemp2m:
    case K::GlobalWind10m:
    case K::GlobalPrecip:
    case K::ModelDiff:
      return seconds(1800);
    // A kind without a case gets 120 s, among them Mosaic, SnowBands, Rotation and Vil. A newly
    // added kind falls in here without any error, so give it a case when its data changes at
    // another pace.
    default:
      return seconds(120);
  }
}

bool grid_kind_shown(const AppMapState& map, GridOverlayKind kind) {
  return std::ranges::any_of(map.panes, [&](const Pane& p) { return p.fields_on.contains(kind); });
}

bool grid_kind_due(const AppFeeds& feeds, GridOverlayKind kind, Instant now) {
  const auto& started = feeds.fetch_starts.grid_started_at;
  const auto it = started.find(kind);
  if (it == started.end()) return true;
  return interval_passed(it->second, now, grid_refresh_interval(kind));
}

// Picks a fixed path by kind, and by window for the three kinds that have one. A window that is
// not listed falls to the default of its inner switch: a hail swath of 90 minutes gives the
// 1440-minute product, a rotation track of 45 gives 30, and a lightning window of 10 gives 5. The
// views point at string literals, so they stay valid for the whole run.
std::string_view mrms_product_path(GridOverlayKind kind, std::uint16_t hail_swath_min, std::uint16_t rotation_min,
                                   std::uint16_t lightning_minutes) {
  switch (kind) {
    case K::Mrms:
      return "CONUS/MergedReflectivityQCComposite_00.50";
    case K::PrecipType:
      return "CONUS/PrecipFlag_00.00";
    case K::PrecipRate:
      return "CONUS/PrecipRate_00.00";
    case K::Qpe1h:
      return "CONUS/MultiSensor_QPE_01H_Pass2_00.00";
    case K::Qpe24h:
      return "CONUS/MultiSensor_QPE_24H_Pass2_00.00";
    case K::FlashFlood:
      return "CONUS/FLASH_QPE_ARI30M_00.00";
    case K::HailSwath:
      switch (hail_swath_min) {
        case 30:
          return "CONUS/MESH_Max_30min_00.50";
        case 60:
          return "CONUS/MESH_Max_60min_00.50";
        case 120:
          return "CONUS/MESH_Max_120min_00.50";
        case 240:
          return "CONUS/MESH_Max_240min_00.50";
        case 360:
          return "CONUS/MESH_Max_360min_00.50";
        default:
          return "CONUS/MESH_Max_1440min_00.50";
      }
    case K::Rotation:
      switch (rotation_min) {
        case 60:
          return "CONUS/RotationTrack60min_00.50";
        case 120:
          return "CONUS/RotationTrack120min_00.50";
        default:
          return "CONUS/RotationTrack30min_00.50";
      }
    case K::Mesh:
      return "CONUS/MESH_00.50";
    case K::AzShear:
      return "CONUS/MergedAzShear_0-2kmAGL_00.50";
    case K::Lightning:
      switch (lightning_minutes) {
        case 1:
          return "CONUS/NLDN_CG_001min_AvgDensity_00.00";
        case 15:
          return "CONUS/NLDN_CG_015min_AvgDensity_00.00";
        case 30:
          return "CONUS/NLDN_CG_030min_AvgDensity_00.00";
        default:
          return "CONUS/NLDN_CG_005min_AvgDensity_00.00";
      }
    default:
      return {};
  }
}

std::vector<LayerRequest> mosaic_starts(AppMapState& map, AppFeeds& feeds, Instant now) {
  std::vector<LayerRequest> out;
  // The mosaic reads the active pane with at(), which would throw on a bad index. The other starts
  // of these overlays only search the panes and accept an empty list.
  if (map.panes.empty() || map.active_pane >= map.panes.size()) return out;
  grid_fetches_mosaic(map, feeds, now, out);
  return out;
}

std::vector<LayerRequest> hrrr_param_starts(const AppMapState& map, AppFeeds& feeds, Instant now) {
  std::vector<LayerRequest> out;
  grid_fetches_hrrr_param(map, feeds, now, out);
  return out;
}

std::vector<LayerRequest> grid_fetch_starts(AppMapState& map, AppSettings& settings, AppFeeds& feeds,
                                            Instant now) {
  std::vector<LayerRequest> out;
  grid_fetches_mrms(map, settings, feeds, now, out);
  grid_fetches_models(map, feeds, now, out);
  return out;
}

std::vector<LayerRequest> snowfall_analysis_starts(AppMapState& map, AppFeeds& feeds, Instant now) {
  std::vector<LayerRequest> out;
  FetchStarts& s = feeds.fetch_starts;
  if (!grid_kind_shown(map, K::SnowAnalysis)) return out;
  // A newly chosen window is requested at once; the same window waits for its 1800 s.
  if (s.snow_analysis_last == s.snow_analysis_window && !grid_kind_due(feeds, K::SnowAnalysis, now))
    return out;
  record_grid_start(feeds, K::SnowAnalysis, now);
  s.snow_analysis_last = s.snow_analysis_window;
  out.push_back(rq::SnowAnalysis{s.snow_analysis_window});
  return out;
}

}  // namespace gustline
