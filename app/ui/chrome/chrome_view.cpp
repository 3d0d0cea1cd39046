#include "app/ui/chrome/chrome_view.hpp"

#include <cmath>

#include <fmt/core.h>

#include "app/pane/frame_on_screen.hpp"
#include "app/pane/overlays/legend.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/time_labels.hpp"
#include "app/state/app.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/panel_front.hpp"
#include "base/failure_words.hpp"
#include "dezova/radar/moment.hpp"

namespace gustline {
namespace {

// The time of the frame on screen, as the scrubber shows it, in the site's
// clock (UTC when chosen); nothing without a scan.
std::string chrome_scan_time_text(const App& app, const Pane& pane) {
  if (!pane.scan && !first_sweep_on_screen(pane)) return {};
  return frame_pill_time_text(pane_frame_on_screen(pane, app.settings.time_display, app.frame_times.wall));
}

}  // namespace

float snap_to_32nd(float v) {
  return std::round(v * 32.0f) / 32.0f;
}

ChromeLayout chrome_layout(const ChromeRect& viewport) {
  ChromeLayout l;
  const float x0 = snap_to_32nd(viewport.min_x), y0 = snap_to_32nd(viewport.min_y);
  const float x1 = snap_to_32nd(viewport.max_x), y1 = snap_to_32nd(viewport.max_y);
  l.viewport = {x0, y0, x1, y1};
  l.drag_strip = {x0, y0, std::max(x0, x1 - 60), y0 + 44};
  l.window_buttons_right = x1 - 70;
  l.window_buttons_top = y0 + 8;
  constexpr float c = 12, e = 6;
  l.resize_borders = {{
      {ResizeEdge::NorthWest, {x0, y0, x0 + c, y0 + c}},
      {ResizeEdge::NorthEast, {x1 - c, y0, x1, y0 + c}},
      {ResizeEdge::SouthWest, {x0, y1 - c, x0 + c, y1}},
      {ResizeEdge::SouthEast, {x1 - c, y1 - c, x1, y1}},
      {ResizeEdge::North, {x0 + c, y0, x1 - c, y0 + e}},
      {ResizeEdge::South, {x0 + c, y1 - e, x1 - c, y1}},
      {ResizeEdge::East, {x1 - e, y0 + c, x1, y1 - c}},
      {ResizeEdge::West, {x0, y0 + c, x0 + e, y1 - c}},
  }};
  l.pill_x = x0 + 10;
  l.pill_y = y0 + 10;
  // Left of the colour bar and its labels along the pane's right edge.
  l.hint_right = x1 - kLegendClearance;
  l.hint_top = y0 + 10;
  return l;
}

std::optional<StaleFeed> pane_radar_staleness(const Pane& pane) {
  if (pane.error.empty() || !pane.next_try || !pane.site) return std::nullopt;
  StaleFeed s;
  s.slot = "radar";
  s.name = "Radar " + *pane.site;
  s.reason = StaleReason::Failed;
  s.failure = pane.error;
  s.next_try = pane.next_try;
  // Following live, what it last gave is the newest volume on screen.
  if (pane.live && pane.scan) s.last_good = pane.scan->time;
  return s;
}

PillView pill_view(const App& app, const Rgb& accent) {
  PillView v;
  const Pane& pane = app.panes.at(app.active_pane);
  v.site = pane.site && !pane.site->empty() ? *pane.site : "—";
  // What the map draws: a newer volume's first sweep ahead of its volume,
  // else the pane's volume.
  const PaneScan* drawn = first_sweep_on_screen(pane);
  if (!drawn) drawn = pane.scan.get();
  if (drawn) {
    const std::string& summary = pane.coverage_label;
    v.summary = summary.substr(0, summary.find(" ("));
    v.time = chrome_scan_time_text(app, pane);
    v.partial = partial_scan_mark(drawn->scan.get());
  }
  v.panel_open = panel_open(*app.ui);
  v.drawer_page = !app.ui->drawer.stack.empty();
  v.accent = accent;
  const base::SysTime now = app.clock->now();
  std::vector<StaleFeed> stale = stale_feeds(app.freshness, now);
  if (auto radar = pane_radar_staleness(pane)) stale.push_back(std::move(*radar));
  v.stale = stale_feeds_mark(stale, now, site_time_zone(pane.site, app.settings.time_display));
  return v;
}

std::optional<StaleFeedsMark> stale_feeds_mark(const std::vector<StaleFeed>& stale, base::SysTime now,
                                               const date::time_zone* zone) {
  if (stale.empty()) return std::nullopt;
  StaleFeedsMark m;
  // The pill is narrow: its row gives the failure's opening words (the age
  // and next try after them), the hover every feed in full.
  constexpr std::size_t kRowFailure = 48;
  StaleFeed first = stale.front();
  // The message is put in words before it is cut: cut first, the words that
  // tell a refused connection or unreadable data from the rest were gone.
  first.failure = base::failure_words(first.failure);
  if (first.failure.size() > kRowFailure) {
    std::size_t cut = first.failure.rfind(' ', kRowFailure);
    if (cut == std::string::npos || cut < kRowFailure / 2) cut = kRowFailure;
    while (cut > 0 && (static_cast<unsigned char>(first.failure[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    first.failure = first.failure.substr(0, cut) + "…";
  }
  m.text = "⚠ " + stale_feed_text(first, now, zone);
  if (stale.size() > 1) m.text += fmt::format("  (+{} more)", stale.size() - 1);
  for (const auto& feed : stale) {
    if (!m.hover.empty()) m.hover += '\n';
    m.hover += stale_feed_text(feed, now, zone);
  }
  return m;
}

std::string_view streamer_hint_text(bool tour) {
  return tour ? "OBS · tour (F8 exit · F9 stop tour)" : "OBS mode (F8 exit · F9 tour)";
}

bool caption_countdown_step(std::uint8_t& countdown) {
  if (countdown > 0) --countdown;
  return countdown == 0;
}

CaptionCardView caption_card_view(const App& app, std::uint32_t accent) {
  CaptionCardView in;
  const Pane& pane = app.panes.at(app.active_pane);
  in.site = pane.site && !pane.site->empty() ? *pane.site : "no site";
  in.title = std::string(dezova::moment_info(pane.product).title);
  in.accent = accent;
  in.time = chrome_scan_time_text(app, pane);
  return in;
}

std::optional<CaptionCardView> caption_stamp_view(const App& app, std::uint32_t accent) {
  if (!app.captures.pending_caption_capture) return std::nullopt;
  return caption_card_view(app, accent);
}

ChromeView chrome_view(const App& app, const ChromeRect& viewport, bool decorated, bool maximised,
                       const Rgb& accent) {
  ChromeView v;
  v.layout = chrome_layout(viewport);
  v.decorated = decorated;
  v.streamer = app.ui->streamer_mode;
  v.tour = app.ui->streamer_tour;
  v.maximised = maximised;
  v.pill = pill_view(app, accent);
  return v;
}

}  // namespace gustline
