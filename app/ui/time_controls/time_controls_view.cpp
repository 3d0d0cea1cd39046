#include "app/ui/time_controls/time_controls_view.hpp"

#include <fmt/core.h>

#include "app/pane/overlays/radar_overlay_state.hpp"
#include "app/pane/overlays/reference_overlays.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/time_labels.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {
namespace {

const Pane* time_active_pane(const AppMapState& app) {
  return app.active_pane < app.panes.size() ? &app.panes[app.active_pane] : nullptr;
}

// The nowcast's lead while it moves echoes on the active pane: the layer on
// and its slot holding points of this pane at this lead. The map works the
// slot out after the time controls are drawn, so the volume is not compared:
// a loop would blink the note off at every new frame.
std::optional<std::string> nowcast_note(const AppMapState& app, const Pane& pane) {
  if (!overlay_on(app.overlays, OverlayKind::Nowcast) || !app.radar_overlays || !pane.scan) return std::nullopt;
  const NowcastSlot& slot = app.radar_overlays->nowcast;
  if (!slot || slot->second.empty()) return std::nullopt;
  if (slot->first.volume.pane != app.active_pane || slot->first.minutes != app.nowcast_minutes) return std::nullopt;
  return fmt::format("◈ NOWCAST +{} min", app.nowcast_minutes);
}

}  // namespace

ScrubberHandOff scrubber_hand_off(const AppMapState& app, const AppSettings& settings, const AppUi& ui,
                                  float available_width) {
  ScrubberHandOff h;
  const Pane* p = time_active_pane(app);
  if (!p) return h;
  const FrameOnScreen frame = pane_frame_on_screen(*p, settings.settings.time_display, ui.frame_times.wall);
  h.width = scrubber_width(available_width);
  h.controls = scrubber_controls_view(*p, frame, h.width);
  const ShapeColour accent = overlay_accent(settings.settings.theme, settings.settings.accent);
  h.controls.accent = {accent.r, accent.g, accent.b};
  for (const auto& key : p->frame_keys)
    if (app.volume_cache.contains(key)) ++h.controls.cached_frames;
  h.controls.extrapolation_note = nowcast_note(app, *p);
  h.strip.frame_keys = p->frame_keys;
  h.strip.current = p->frame_cursor;
  h.strip.loop_frames = live_loop_window(settings.settings.live_loop_frames);
  h.strip.at_latest = p->live;
  h.strip.pending = p->pending_frames;
  h.strip.zone = frame.zone;
  h.strip.zoom = ui.ui_zoom;
  return h;
}

std::optional<base::UtcTime> goes_radar_target(const AppMapState& app) {
  const Pane* p = time_active_pane(app);
  if (!app.satellite.follows_radar || !p || !p->scan) return std::nullopt;
  return find_closest_time_within_window(app.satellite.times, base::UtcTime(p->scan->time));
}

bool goes_bar_shown(const AppMapState& app) {
  const Pane* p = time_active_pane(app);
  return p && is_goes_kind(p->basemap) && !app.satellite.times.empty();
}

TimeControlsView time_controls_view(const AppMapState& app, const AppSettings& settings, const AppUi& ui,
                                    float display_width) {
  TimeControlsView v;
  const Pane* p = time_active_pane(app);
  // Observation mode shows the map alone: the scrubber and the GOES bar go
  // with the rest of the chrome.
  if (!p || ui.ui->streamer_mode) return v;
  v.scrubber = scrubber_hand_off(app, settings, ui, display_width);
  v.loop_settings = loop_settings_view(*p, settings.settings.live_loop_frames, ui.frame_times.wall);
  v.loop_export = loop_export_available(ui.captures);
  if (goes_bar_shown(app))
    v.goes = goes_bar_view(app.satellite, goes_radar_target(app),
                           site_time_zone(p->site, settings.settings.time_display));
  return v;
}

}  // namespace gustline
