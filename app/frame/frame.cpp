#include "app/frame/frame.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/core.h>
#include <imgui.h>

#include "app/actions/key_actions.hpp"
#include "app/crash/crash_report.hpp"
#include "app/frame/action_host.hpp"
#include "app/frame/alert_windows.hpp"
#include "app/frame/backtest_start.hpp"
#include "app/frame/basemap_popup.hpp"
#include "app/frame/chrome_phase.hpp"
#include "app/frame/crash_notice.hpp"
#include "app/frame/escape_step.hpp"
#include "app/frame/feed_results.hpp"
#include "app/frame/fetch_starters.hpp"
#include "app/frame/map_cards.hpp"
#include "app/frame/station_cards.hpp"
#include "app/frame/fetch_starts/fetch_stages.hpp"
#include "app/frame/fonts.hpp"
#include "app/frame/frame_stages.hpp"
#include "app/frame/gps_steps.hpp"
#include "app/frame/map_tool_step.hpp"
#include "app/frame/marker_icons.hpp"
#include "app/frame/menu_rows.hpp"
#include "app/frame/notices_phase.hpp"
#include "app/frame/overlay_mesh.hpp"
#include "app/frame/pane_data.hpp"
#include "app/frame/pane_frame.hpp"
#include "app/frame/panel_phase.hpp"
#include "app/frame/picked_files.hpp"
#include "app/frame/placefile_items.hpp"
#include "app/frame/point_windows.hpp"
#include "app/frame/radar_intake.hpp"
#include "app/frame/radar_tools.hpp"
#include "app/frame/sensors_phase.hpp"
#include "app/frame/share_step.hpp"
#include "app/frame/storm_windows.hpp"
#include "app/frame/theme.hpp"
#include "app/frame/tile_pack.hpp"
#include "app/frame/time_windows.hpp"
#include "app/frame/captures.hpp"
#include "app/frame/windows.hpp"
#include "app/notify/quiet_hours.hpp"
#include "app/platform/version.hpp"
#include "app/state/deep_links.hpp"
#include "app/state/settings_copy.hpp"
#include "app/tasks/radar_messages.hpp"
#include "app/tasks/task_errors.hpp"
#include "app/tasks/voice_download.hpp"
#include "app/ui/drawer/tool_window.hpp"
#include "app/ui/settings_window/settings_window.hpp"
#include "base/clock.hpp"

namespace gustline {
namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// Phase 1: frame count, wake-up after a gap or a return of focus, the
// pending deep link at most once a second.
void first_steps(App& app, const FrameInput& in) {
  ++app.frame_count;
  app.map_overlay_rects.clear();
  const bool focused = in.focused.value_or(true);
  const bool was_focused = app.previous_focused;
  const auto previous = app.previous_frame_at;
  app.previous_focused = focused;
  app.previous_frame_at = in.now;
  const auto gap = previous && in.now > *previous ? in.now - *previous : Instant::duration::zero();
  if (focused && (!was_focused || gap > kWakeGap)) {
    app.last_feed_refresh.reset();
    for (auto& pane : app.panes) pane.live_polled_at.reset();
    take_pending_goto_link(app);
  }
  if (!app.last_goto_poll || in.now - *app.last_goto_poll >= kGotoPollInterval) {
    app.last_goto_poll = in.now;
    take_pending_goto_link(app);
  }
  if (std::exchange(app.voice_download_requested, false)) start_voice_download(app);
}

// Phase 30: the release check after 30 s of uptime, and its result.
void release_check_phase(App& app, double ui_time) {
  if (ui_time > kReleaseCheckDelaySeconds) start_release_check(app);
  while (auto status = app.release_results->try_recv()) app.release_check = std::move(*status);
}

// Phase 46: the crash notice, then the pace of the next frame.
milliseconds last_steps(App& app, const FrameInput& in) {
  if (app.crash_report && show_crash_notice(*app.crash_report)) {
    clear_last_panic_report();
    app.crash_report.reset();
  }
  if (app.started_hidden && !app.user_active && in.input_active) app.user_active = true;
  if (app.started_hidden && !app.user_active) return std::chrono::seconds(60);
  if (app.settings.battery_saver) return std::chrono::seconds(1);
  return milliseconds(100);
}

}  // namespace

void start_voice_download(App& app) {
  auto path = speech_voice_model_path();
  if (!path) return set_status_line("no data directory to download into");
  if (!app.runtime || !app.http_client) return;
  spawn_task(*app.runtime, "Voice download",
             [path = std::move(*path), client = std::shared_ptr<const base::HttpClient>(app.http_client)] {
               download_speech_voice(path, client);
             });
}

void start_release_check(App& app) {
  if (!std::holds_alternative<release_status::NotStarted>(app.release_check)) return;
  app.release_check = release_status::Checking{};
  spawn_task(*app.runtime, "Release check",
             [client = app.http_client, results = app.release_results, repaint = app.repaint] {
               results->send(run_release_check(*client, kVersion));
               if (repaint) repaint();
             });
}

void drain_task_errors(App& app, Instant now) {
  for (auto& e : take_task_errors()) {
    if (!app.reported_task_names.emplace(e.what).second) continue;
    app.toasts.push_back({fmt::format("{} unavailable — {}", e.what, e.error), ToastKind::Error, now});
  }
}

void apply_theme_and_scale(App& app, bool os_dark) {
  const auto& s = app.settings;
  const App::AppliedStyle wanted{s.theme, s.density, s.accent, os_dark};
  bool rebuild = app.applied_style != wanted;
  // Held to the settings field's range where it is read, too: a scale of
  // 0.01 in the file would shrink the UI to nothing.
  const float scale = clamp_ui_scale(s.ui_scale);
  if (std::fabs(scale - app.applied_ui_scale) > 0.001f) {
    if (app.ui_zoom != scale) {
      app.ui_zoom = scale;
      rebuild = true;
    }
    app.applied_ui_scale = scale;
  } else {
    app.settings.ui_scale = app.applied_ui_scale = app.ui_zoom;
  }
  if (!rebuild) return;
  set_accent_override(s.accent);
  ImGuiStyle& style = ImGui::GetStyle();
  build_style(style, s.theme, s.density, s.accent, os_dark);
  style.ScaleAllSizes(app.ui_zoom);
  ImGui::GetIO().FontGlobalScale = app.ui_zoom * density_text_sizes(s.density).body / kUiFontPixels;
  app.applied_style = wanted;
}

FrameOutcome update_frame(App& app, const FrameInput& in) {
  FrameOutcome out;
  first_steps(app, in);
  // Read before the settings window draws: the key that ends a capture there only rebinds.
  const bool key_capture = app.settings_window.capturing_key;
  // Phase 2: a file picked in a dialog.
  take_picked_file(app);
  // Phase 3: close to background.
  if (app.settings.close_to_tray && in.close_requested) out.cancel_close_and_minimise = true;
  // Phase 4: theme, density, accent and UI scale, and the motion switches.
  apply_theme_and_scale(app, in.os_dark);
  motion_phase(app);
  const ImU32 accent = ui_accent_colour(app, in.os_dark);
  const bool dark = !theme_is_light(app.settings.theme, in.os_dark);
  FrameActionHost host(app);
  // The marker icons as textures, before anything draws markers.
  marker_icons_phase(app);
  // Phase 5: the newest GPS fix and the chase log, then the radar follow.
  const std::int64_t unix_now =
      std::chrono::floor<std::chrono::seconds>(base::clock().now()).time_since_epoch().count();
  gps_fix_intake(app, unix_now);
  gps_follow_step(app, in.now);
  // Phase 6: position sharing with peers.
  share_step(app, in.now, unix_now);
  // Phase 7: the cloud sign-in and settings sync.
  cloud_intake_phase(app);
  // HRRR future radar while the active pane stands past its newest frame.
  future_radar_step(app);
  // Phase 13: background-failure notices.
  drain_task_errors(app, in.now);
  drain_dialog_toasts(app);
  // Phase 14: radar-data intake.
  drain_radar_messages(app, in.now);
  // Phase 15: finished layer results.
  process_alert_feed_results(app, in.now);
  // Phase 16: the fetch starts of the view, the gridded layers, the switched
  // feeds (the standing feeds every 120 s among them), lightning and the
  // derived layers; then the site's layers and the placefile layers.
  const auto wall_now = base::clock().now();
  const bool wind_on = run_feed_fetch_starts(app, in.now, wall_now, system_local_hour(wall_now));
  run_site_layer_starts(app, in.now, wall_now);
  // The point tools' answers, and the active radar's freezing level while
  // ZDR columns want it (one request in 900 s).
  take_point_answers(app);
  if (freezing_level_wanted(app)) refresh_site_freezing_level(app, in.now);
  // The GOES image times the map's satellite basemap asked for.
  drain_satellite_times(app.satellite);
  // The strip of icon buttons, the guided tour over the anchors the chrome
  // registered, then the chips.
  drawer_strip_phase(app, accent, host);
  tour_phase(app, accent, dark);
  chips_phase(app, in.now, in.ui_time, accent, host);
  // Phase 30: release check.
  release_check_phase(app, in.ui_time);
  // The About page, the cheat sheet, the first-run guide and Help.
  if (app.about_open) start_release_check(app);
  about_phase(app, accent, host);
  const bool cheat_sheet_drawn = cheat_sheet_phase(app, in.ui_time, accent, dark);
  first_run_phase(app, in.now);
  settings_window_phase(app, host);
  help_phase(app, in.ui_time);
  // The time scrubber, the GOES bar, the Event Library and the Chase Replay.
  const TimeWindowOutcomes time_windows = time_windows_phase(app);
  WindowOutcomes windows;
  // Phase 34: the radar site dialog.
  windows.site_dialog = site_dialog_phase(app);
  // Phase 35: the Placefile Manager page.
  windows.placefile_manager = placefile_manager_phase(app);
  // The warning windows: the verification (its reply taken each frame), the warning cards.
  verification_phase(app);
  active_warnings_phase(app);
  alert_rules_phase(app);
  // The storm cells' severities, the "Storm attributes" table and the cell popover.
  storm_cells_phase(app, accent, in.now, host);
  zone_name_card_phase(app);
  place_windows_phase(app);
  climatology_phase(app);
  // The point windows: discussion, tropical products, sounding, forecast popover.
  point_windows_phase(app, host, in.now);
  // The Sensors page of the Sensors overlay.
  sensors_window_phase(app);
  // The radar tool windows: cross-section, CAPPI slice, 3D view.
  radar_tool_windows_phase(app);
  // The offline pack's progress, polled every 250 ms while it runs.
  if (drain_offline_pack(app)) request_ui_frame_within(0.25);
  // The colour-table editor.
  palette_editor_phase(app);
  // The Storm Digest and its rewrite's answer.
  storm_digest_phase(app);
  // Phase 38: the rule backtest the rule window asked for.
  start_rule_backtest(app);
  // The details popup of a clicked map feature.
  windows.feature_details = feature_details_phase(app);
  // A clicked spotter's details for that popup.
  take_picked_spotter(app);
  // The open station cards and the pictures of the map's cards.
  station_cards_phase(app);
  take_card_pictures(app);
  // The video window of a direct camera stream.
  windows.video_window = video_window_phase(app);
  // The follow badge and the chase HUD.
  storm_follow_phase(app, in.now, accent);
  // The window phases' outcomes, applied once all are drawn.
  apply_window_outcomes(app, windows, host, in.now);
  const bool replay_playing = apply_time_window_outcomes(app, time_windows, in.ui_time, host);
  // The keyboard shortcuts: the frame's presses matched against the bindings;
  // the cheat sheet sees only the presses they left.
  const auto leftover_keys = key_capture ? std::vector<KeyPress>{} : run_key_bindings(app, ImGui::GetIO(), host);
  // Escape closes one thing, the one in front; the cheat sheet and the map
  // tool close by their own steps.
  const EscapeTarget escaped = escape_step(app, leftover_keys, static_cast<std::uint64_t>(ImGui::GetFrameCount()));
  cheat_sheet_close_step(app, cheat_sheet_drawn, leftover_keys, ImGui::GetIO());
  // The warning tour, then the motion governor.
  warning_tour_step(app, in.now);
  motion_governor_step(motion_governor(), app.settings.reduce_motion, ImGui::GetIO().DeltaTime);
  // Phase 41: warning banners and toasts.
  notices_phase(app, in.now, accent, dark);
  // Phase 42: each pane's radar data, and the overlay mesh, rebuilt when its content or the zoom step
  // changed.
  const auto pane_repaint = run_pane_data_step(app, in.now, host);
  update_overlay_mesh(app);
  // Phase 43: the map area with the panes (the OBS hint is the chrome's).
  {
    // The placefiles' icons and labels, collected anew for the panes.
    const auto placefile_items = collect_visible_placefile_items(
        app, std::chrono::time_point_cast<std::chrono::nanoseconds>(base::clock().now()));
    draw_map_area(app, placefile_symbols(app, placefile_items));
  }
  // The window chrome and the pill, or the streamer hint, over the map.
  out.window = chrome_phase(app, {in.decorated, in.maximised, in.os_dark});
  // The main panel under the pill with its App section, and the place searches' answers.
  merge_window_requests(out.window, panel_phase(app, {ImGui::GetIO().DisplaySize.y, in.os_dark, in.now}, host));
  // The active map tool: Escape (unless a binding took it) ends it; else its chip.
  const MapToolStep tool_step = map_tool_chip_phase(app, escaped == EscapeTarget::MapTool, accent, dark);
  apply_map_tool_chip_outcome(app, tool_step.chip);
  out.crosshair_cursor = tool_step.crosshair;
  // The map's basemap picker under the button column's "Background map".
  basemap_popup_phase(app);
  // Phase 44: settings autosave.
  save_settings_if_changed(app, in.now);
  // Phase 45: the mini loop window.
  draw_mini_loop_window(app);
  // The caption card of a captioned capture, drawn in the frames before it.
  caption_stamp_phase(app, accent, dark);
  // Screenshots: the one handed in delivered, the next asked of the shell.
  const CaptureStep captures = capture_step(app, in.screenshot);
  out.want_screenshot = captures.want_screenshot;
  out.map_layers_redraw =
      std::ranges::any_of(app.pane_paints, [](const auto& paint) { return paint->redraw_layers; });
  // Phase 46: crash notice and the next frame's pace.
  out.next_frame_within = last_steps(app, in);
  if (captures.busy || replay_playing) out.next_frame_within = std::min(out.next_frame_within, milliseconds(30));
  if (app.warning_pulse) out.next_frame_within = std::min(out.next_frame_within, milliseconds(60));
  // What the UI asked for (fades, slides, chips), unless the window is hidden.
  if (const auto ui_frame = take_ui_frame_request(); ui_frame && !(app.started_hidden && !app.user_active)) {
    const auto soon = std::chrono::duration_cast<milliseconds>(std::chrono::duration<double>(*ui_frame));
    out.next_frame_within = std::min(out.next_frame_within, std::max(soon, milliseconds(16)));
  }
  if (wind_on) out.next_frame_within = std::min(out.next_frame_within, kWindFramePace);
  if (pane_repaint) {
    const auto playback =
        std::chrono::duration_cast<milliseconds>(std::chrono::duration<double>(*pane_repaint));
    out.next_frame_within = std::min(out.next_frame_within, playback);
  }
  return out;
}

}  // namespace gustline
