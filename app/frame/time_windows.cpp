#include "app/frame/time_windows.hpp"

#include <algorithm>
#include <cfloat>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/frame/captures.hpp"
#include "app/frame/menu_rows.hpp"
#include "app/pane/overlays/reference_overlays.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/pane/time_labels.hpp"
#include "app/state/deep_links.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/window_flags.hpp"
#include "base/clock.hpp"

namespace gustline {
namespace {

constexpr float kTimeDrawerWidth = 380;
constexpr float kScrubberBottomGap = 8;

const Pane* time_active_pane(const App& app) {
  return app.active_pane < app.panes.size() ? &app.panes[app.active_pane] : nullptr;
}

bool& time_window_flag(App& app, WindowKind kind) {
  return *window_open_flag(*app.ui, kind);
}

// A window of the side drawer's width at the right edge, until the drawer
// itself hosts these pages.
bool time_begin_drawer_window(const char* title, bool* open) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // Left of the drawer's icon strip, which stands 70 points in from the right edge.
  ImGui::SetNextWindowPos({std::max(display.x - kTimeDrawerWidth - 78, 0.0f), 40}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize({kTimeDrawerWidth, std::max(display.y - 140, 200.0f)}, ImGuiCond_FirstUseEver);
  const bool shown = ImGui::Begin(title, open);
  if (shown) note_window(title);
  return shown;
}

constexpr std::string_view kReplaySessionLabel = "This session";

// No drive of two points is open while the chase log holds one.
bool replay_takes_session(const App& app) {
  return app.replay_track.points.size() < 2 && app.chase_track.points.size() > 1;
}

}  // namespace

ScrubberHandOff scrubber_hand_off(const App& app, float available_width) {
  ScrubberHandOff h;
  const Pane* p = time_active_pane(app);
  if (!p) return h;
  const FrameOnScreen frame = pane_frame_on_screen(*p, app.settings.time_display, app.frame_times.wall);
  h.width = scrubber_width(available_width);
  h.controls = scrubber_controls_view(*p, frame, h.width);
  const ShapeColour accent = overlay_accent(app.settings.theme, app.settings.accent);
  h.controls.accent = {accent.r, accent.g, accent.b};
  for (const auto& key : p->frame_keys)
    if (app.volume_cache.contains(key)) ++h.controls.cached_frames;
  h.strip.frame_keys = p->frame_keys;
  h.strip.current = p->frame_cursor;
  h.strip.loop_frames = live_loop_window(app.settings.live_loop_frames);
  h.strip.at_latest = p->live;
  h.strip.pending = p->pending_frames;
  h.strip.zone = frame.zone;
  return h;
}

std::optional<base::UtcTime> goes_radar_target(const App& app) {
  const Pane* p = time_active_pane(app);
  if (!app.satellite.follows_radar || !p || !p->scan) return std::nullopt;
  return find_closest_time_within_window(app.satellite.times, base::UtcTime(p->scan->time));
}

bool goes_bar_shown(const App& app) {
  const Pane* p = time_active_pane(app);
  return p && is_goes_kind(p->basemap) && !app.satellite.times.empty();
}

TimeWindowOutcomes time_windows_phase(App& app) {
  TimeWindowOutcomes out;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  float scrubber_top = display.y - kScrubberBottomGap;
  if (time_active_pane(app)) {
    const ScrubberHandOff h = scrubber_hand_off(app, display.x);
    ImGui::SetNextWindowPos({display.x / 2, display.y - kScrubberBottomGap}, ImGuiCond_Always, {0.5f, 1.0f});
    ImGui::SetNextWindowSizeConstraints({h.width, 0}, {h.width, FLT_MAX});
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                        ImGuiWindowFlags_NoNav;
    if (ImGui::Begin(kScrubberWindow, nullptr, kFlags)) {
      note_window(kScrubberWindow);
      // Floating over the map, which is drawn later in the frame.
      ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
      ScrubberOutcome o = show_timeline_scrubber(h.controls, h.strip);
      const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
      if (o.open_settings) ImGui::OpenPopup("timeline settings");
      // The settings stand on the scrubber's left end, above it.
      ImGui::SetNextWindowPos({at.x, at.y - 4}, ImGuiCond_Appearing, {0.0f, 1.0f});
      if (ImGui::BeginPopup("timeline settings")) {
        note_window("timeline settings");
        out.loop_settings = show_loop_settings(loop_settings_view(*time_active_pane(app), app.settings.live_loop_frames, app.frame_times.wall));
        ImGui::Separator();
        out.capture = draw_capture_rows({loop_export_available(app)});
        // A capture shows the map, not this menu.
        if (out.capture != CaptureRowsAction::None) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
      }
      scrubber_top = at.y;
      // The whole area blocks the map's pointer, its buttons as well as the strip.
      o.strip = ScrubberRect{at.x, at.y, at.x + size.x, at.y + size.y};
      out.scrubber = o;
    }
    ImGui::End();
  }

  if (goes_bar_shown(app)) {
    const Pane& p = *time_active_pane(app);
    out.goes_view = goes_bar_view(app.satellite, goes_radar_target(app), site_time_zone(p.site, app.settings.time_display));
    if (out.goes_view) {
      ImGui::SetNextWindowPos({display.x / 2, scrubber_top - 4}, ImGuiCond_Always, {0.5f, 1.0f});
      constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                          ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing;
      if (ImGui::Begin(kGoesBarWindow, nullptr, kFlags)) {
        note_window(kGoesBarWindow);
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
        out.goes = goes_time_bar(*out.goes_view);
      }
      ImGui::End();
    }
  }

  if (bool& open = time_window_flag(app, WindowKind::Events); open) {
    if (time_begin_drawer_window(kEventLibraryTitle, &open)) out.events = event_library_body(app.settings.bookmarks);
    ImGui::End();
  }
  if (bool& open = time_window_flag(app, WindowKind::ChaseReplay); open) {
    if (time_begin_drawer_window(kChaseReplayTitle, &open)) {
      out.replay_shown = true;
      // With no drive opened, the chase being logged is what there is to replay.
      const bool session = replay_takes_session(app);
      out.replay = show_chase_replay_body({session ? &app.chase_track : &app.replay_track,
                                           session ? std::string(kReplaySessionLabel) : app.replay_label,
                                           app.replay_cursor, app.replay_playing, app.replay_speed,
                                           app.chase_track.points.size()});
    }
    ImGui::End();
  }
  return out;
}

namespace {

void time_apply_events(App& app, const EventLibraryOutcome& o, ActionHost& host) {
  auto& bookmarks = app.settings.bookmarks;
  if (o.bookmark_delete && *o.bookmark_delete < bookmarks.size())
    bookmarks.erase(bookmarks.begin() + static_cast<std::ptrdiff_t>(*o.bookmark_delete));
  if (o.bookmark_request) {
    if (const Pane* p = time_active_pane(app)) {
      std::optional<std::string> shown;
      if (p->scan && !p->scan->name.empty()) shown = p->scan->name;
      if (auto b = bookmark_of_view(p->site, shown, p->center_x, p->center_y, p->zoom, *o.bookmark_request,
                                    bookmarks.size()))
        bookmarks.push_back(std::move(*b));
    }
  }
  if (o.jump && !app.panes.empty()) {
    const EventJump& j = *o.jump;
    point_active_pane_at_site(app, j.site, j.lon, j.lat, j.zoom, j.time);
    if (j.replay_minutes != 0 && j.time) {
      app.panes[std::min(app.active_pane, app.panes.size() - 1)].span_min = j.replay_minutes;
      overlay_on(app.overlays, OverlayKind::Alerts) = true;
      overlay_on(app.overlays, OverlayKind::StormReports) = true;
      host.refresh_visible_warnings();
    }
  }
}

// Loads, plays and seeks the replay; whether it plays on.
bool time_apply_replay(App& app, const TimeWindowOutcomes& out, double ui_time) {
  if (!out.replay_shown) return false;
  const ChaseReplayOutcome o = out.replay.value_or(ChaseReplayOutcome{});
  bool seek = false;
  auto& points = app.replay_track.points;
  if (o.load_session || replay_takes_session(app)) {
    app.replay_track = app.chase_track;
    app.replay_label = kReplaySessionLabel;
    app.replay_cursor = 0;
    app.replay_playing = false;
    app.replay_carry = 0;
    seek = true;
  }
  if (o.toggle_play) {
    app.replay_playing = !app.replay_playing;
    if (app.replay_playing && app.replay_cursor + 1 >= points.size()) app.replay_cursor = 0;
    app.replay_clock = ui_time;
    app.replay_carry = 0;
    seek = true;
  }
  if (o.position && *o.position != app.replay_cursor) {
    app.replay_cursor = *o.position;
    app.replay_playing = false;
    app.replay_carry = 0;
    seek = true;
  }
  if (o.speed) app.replay_speed = *o.speed;
  if (app.replay_playing && points.size() >= 2) {
    const double dt = ui_time - app.replay_clock;
    app.replay_clock = ui_time;
    const ReplayAdvance a = advance_chase_replay(points, app.replay_cursor, app.replay_speed, dt, app.replay_carry);
    app.replay_carry = a.carry;
    if (a.moved) {
      app.replay_cursor = a.cursor;
      seek = true;
      if (a.stop) app.replay_playing = false;
    }
  }
  if (o.open_gpx) request_file_pick(app, PickKind::GpxTrack, "");
  if (seek && app.replay_cursor < points.size() && !app.panes.empty()) {
    const TrackPoint& pt = points[app.replay_cursor];
    if (pt.time >= 1 && pt.time < 1'000'000'000'000LL) {
      const Pane& p = app.panes[std::min(app.active_pane, app.panes.size() - 1)];
      point_active_pane_at_site(app, "", pt.lon, pt.lat, p.zoom > 8 ? p.zoom : 8,
                                base::SysTime{std::chrono::seconds{pt.time}});
    }
  }
  return app.replay_playing;
}

}  // namespace

bool apply_time_window_outcomes(App& app, const TimeWindowOutcomes& out, double ui_time, ActionHost& host) {
  if (out.scrubber && app.active_pane < app.panes.size()) {
    apply_scrubber_outcome_to_pane(app.panes[app.active_pane], *out.scrubber, app.settings.live_loop_frames);
    if (const auto& r = out.scrubber->strip) {
      app.map_overlay_rects.push_back({r->x0, r->y0, r->x1, r->y1});
      add_tour_anchor(app.ui->tour, 0, TourAnchor{r->x0, r->y0, r->x1, r->y1});
    }
  }
  if (out.loop_settings && app.active_pane < app.panes.size()) {
    apply_loop_settings_to_pane(app.panes[app.active_pane], *out.loop_settings);
    if (out.loop_settings->live_loop_frames) app.settings.live_loop_frames = *out.loop_settings->live_loop_frames;
  }
  apply_capture_rows_action(app, out.capture);
  if (out.goes_view) apply_goes_bar_click(app.satellite, *out.goes_view, out.goes);
  if (out.events) time_apply_events(app, *out.events, host);
  return time_apply_replay(app, out, ui_time);
}

}  // namespace gustline
