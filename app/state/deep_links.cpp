/*
 * Turns link text into changes on the active pane. The text is parsed first, then the view and
 * time are set, and last the link's optional product, tilt, basemap and threshold are laid over
 * them. A link left in the hand-off file takes the same path once it has been read and removed.
 */
#include "app/state/deep_links.hpp"

#include "app/pane/camera.hpp"
#include "app/pane/first_sweep_timing.hpp"

#include <filesystem>

#include "app/links/deep_link.hpp"
#include "app/links/goto_file.hpp"
#include "app/render/mercator.hpp"
#include "app/state/app_map.hpp"
#include "base/fs.hpp"
#include "base/log.hpp"
#include "base/utf8.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {
namespace {

// One link handed on by another start; links are far shorter.
constexpr std::uint64_t kMaxPendingLinkBytes = 64 << 10;

std::optional<SitePosition> find_site(std::string_view id) {
  const auto* site = dezova::find_radar_site(id);
  if (!site) return std::nullopt;
  return SitePosition{site->lon, site->lat};
}

// Changes only the bytes a to z, whatever the locale: "ktlx" becomes "KTLX", digits and UTF-8
// bytes stay.
std::string upper_ascii(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

}  // namespace

void point_active_pane_at_site(AppMapState& app, std::string_view site, double lon, double lat, double zoom,
                               std::optional<base::SysTime> time) {
  Pane& pane = active_pane(app);
  // Compared in upper case, so a link naming the current site in lower case is no site change.
  if (!site.empty() && pane.site != upper_ascii(site)) {
    pane.site = upper_ascii(site);
    // The link names its view: the site change must not centre on the radar.
    pane.keep_view_once = true;
    // The wait for its first sweep is told as a chosen site's is.
    note_site_chosen(*pane.site, pane.data_generation);
  }
  pane.center_x = mercator_x(lon);
  pane.center_y = mercator_y(lat);
  pane.zoom = zoom;
  keep_camera_in_range(pane);
  pane.reload = true;
  if (time) {
    pane.live = false;
    pane.playing = false;
    pane.selected_time = time;
    // The UTC day holding the time: 23:59 on the 5th gives the 5th.
    pane.selected_day = std::chrono::floor<std::chrono::days>(*time);
  } else {
    pane.live = true;
    pane.playing = false;
    pane.loop_clock = 0;
    // The newest frame is the last key, 9 of 10; an empty list gives 0, as size() - 1 would wrap.
    pane.frame_cursor = pane.frame_keys.empty() ? 0 : pane.frame_keys.size() - 1;
  }
}

std::optional<std::string> apply_goto_link(AppMapState& app, std::string_view text) {
  const auto req = parse_goto_link(text, find_site);
  if (!req) return std::nullopt;
  point_active_pane_at_site(app, req->site, req->lon, req->lat, req->zoom, req->time);
  Pane& pane = active_pane(app);
  if (req->product) pane.product = *req->product;
  if (req->tilt) choose_pane_tilt(pane, *req->tilt);
  if (req->basemap) pane.basemap = basemap_kind_from_key(*req->basemap);
  // Taken after the link's product is set, so the threshold lands on that product and not the one
  // shown before.
  const std::size_t p = dezova::moment_index(pane.product);
  switch (req->threshold.kind) {
    case ThresholdChange::Kind::unchanged:
      break;
    case ThresholdChange::Kind::off:
      // The stored threshold value is kept.
      pane.threshold_on[p] = false;
      break;
    case ThresholdChange::Kind::on:
      pane.threshold_on[p] = true;
      pane.thresholds[p] = req->threshold.value;
      break;
  }
  if (req->srv) pane.srv = true;
  // An empty string still means the link was read; only a failed parse gives none.
  return req->site.empty() ? std::string() : pane.site;
}

std::optional<std::string> take_pending_goto_link(AppMapState& app) {
  const auto path = goto_link_path();
  if (!path) return std::nullopt;
  auto text = base::read_regular_file(*path, kMaxPendingLinkBytes);
  if (!text || !base::is_valid_utf8(*text)) return std::nullopt;
  std::error_code ec;
  // Removed before it is applied, so later polls do not repeat it; a failed removal does not stop
  // the link.
  std::filesystem::remove(*path, ec);
  // apply_goto_link trims the link itself.
  base::log_info("gustline::app", "a link arrived from another start: {}", *text);
  return apply_goto_link(app, *text);
}

}  // namespace gustline
