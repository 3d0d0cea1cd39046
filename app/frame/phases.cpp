#include "app/frame/window_keys.hpp"
#include "app/frame/phases.hpp"

#include <algorithm>
#include <functional>
#include <chrono>
#include <utility>

#include <imgui.h>

#include "app/actions/key_actions.hpp"
#include "app/crash/crash_report.hpp"
#include "app/frame/action_host.hpp"
#include "app/frame/basemap_popup.hpp"
#include "app/frame/captures.hpp"
#include "app/frame/chrome_phase.hpp"
#include "app/frame/escape_step.hpp"
#include "app/frame/feed_results.hpp"
#include "app/frame/fetch_starters.hpp"
#include "app/frame/fetch_starts/fetch_stages.hpp"
#include "app/frame/fonts.hpp"
#include "app/frame/grid_overlays.hpp"
#include "app/links/goto_file.hpp"
#include "app/frame/frame_stages.hpp"
#include "app/frame/gps_steps.hpp"
#include "app/frame/key_run.hpp"
#include "app/frame/map_cards.hpp"
#include "app/frame/marker_icons.hpp"
#include "app/frame/menu_rows.hpp"
#include "app/frame/overlay_mesh.hpp"
#include "app/frame/pane_data.hpp"
#include "app/frame/map_area.hpp"
#include "app/frame/palette_run.hpp"
#include "app/ui/map_pane/map_pane_draw.hpp"
#include "app/frame/panel_phase.hpp"
#include "app/frame/picked_files.hpp"
#include "app/frame/placefile_items.hpp"
#include "app/frame/radar_intake.hpp"
#include "app/ui/basemap_popup/basemap_popup_state.hpp"
#include "app/frame/share_step.hpp"
#include "app/frame/theme.hpp"
#include "app/frame/tile_pack.hpp"
#include "app/frame/unit_rows.hpp"
#include "app/frame/windows.hpp"
#include "app/notify/quiet_hours.hpp"
#include "app/platform/folders.hpp"
#include "app/platform/version.hpp"
#include "app/state/app.hpp"
#include "app/state/deep_links.hpp"
#include "app/state/settings_copy.hpp"
#include "app/tasks/radar_messages.hpp"
#include "app/tasks/task_errors.hpp"
#include "app/tasks/voice_download.hpp"
#include "app/state/cloud_intake.hpp"
#include "app/ui/about/about_apply.hpp"
#include "app/ui/basemap_popup/basemap_popup_body.hpp"
#include "app/ui/basemap_popup/basemap_popup_view.hpp"
#include "app/ui/time_controls/time_controls_apply.hpp"
#include "app/ui/time_controls/time_controls_view.hpp"
#include "app/ui/cheat_sheet/cheat_sheet_body.hpp"
#include "app/ui/drawer_strip/drawer_strip_apply.hpp"
#include "app/ui/help/help_body.hpp"
#include "app/ui/widgets/shortcut_rows.hpp"
#include "app/ui/notices/notices_body.hpp"
#include "app/ui/tour/tour_body.hpp"
#include "app/ui/chrome/chrome_apply.hpp"
#include "app/ui/chrome/chrome_body.hpp"
#include "app/ui/chrome/chrome_view.hpp"
#include "app/ui/widgets/drawer.hpp"
#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/feature_details/feature_details_apply.hpp"
#include "app/ui/first_run/first_run_apply.hpp"
#include "app/ui/help/help_apply.hpp"
#include "app/ui/map_tool_chip/map_tool_chip_apply.hpp"
#include "app/ui/map_tool_chip/map_tool_chip_body.hpp"
#include "app/ui/map_tool_chip/map_tool_chip_view.hpp"
#include "app/ui/mini_loop/mini_loop_apply.hpp"
#include "app/ui/mini_loop/mini_loop_body.hpp"
#include "app/ui/mini_loop/mini_loop_view.hpp"
#include "app/ui/notices/notices_apply.hpp"
#include "app/ui/point_windows/point_windows_apply.hpp"
#include "app/ui/station_cards/station_cards_apply.hpp"
#include "app/ui/storm_cells/storm_cells_apply.hpp"
#include "app/ui/storm_cells/storm_cells_body.hpp"
#include "app/ui/settings_window/settings_window.hpp"
#include "app/ui/settings_window/settings_window_apply.hpp"
#include "app/ui/tour/tour_apply.hpp"
#include "app/ui/ui_state.hpp"
#include "base/clock.hpp"

namespace gustline {
namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// The "first steps" row: frame count, wake-up after a gap or a return of focus, the
// pending deep link at most once a second.
void first_steps(App& app, const FrameInput& in) {
  app.frame_times = {in.now, in.wall};
  ++app.frame_count;
  app.map_overlay_rects.clear();
  app.pane_error_line_top.reset();
  const bool focused = in.focused.value_or(true);
  const bool was_focused = app.previous_focused;
  const auto previous = app.previous_frame_at;
  const auto previous_boot = std::exchange(app.previous_frame_boot, in.boot);
  app.previous_focused = focused;
  app.pointer_in_window = in.pointer_in_window.value_or(true);
  app.window_minimised = in.minimised;
  app.previous_frame_at = in.now;
  // The machine slept between the two frames when the boot clock ran on
  // while the steady clock stood still; a slow frame under load moves both.
  const bool slept = previous && previous_boot && in.boot && in.now >= *previous &&
                     (*in.boot - *previous_boot) - (in.now - *previous) > kWakeGap;
  if (focused && (!was_focused || slept)) {
    app.last_feed_refresh.reset();
    // The user is back (or the machine woke): each pane's newest volume is
    // asked for now, a failing one too (the pane data step); one try per
    // wake is no storm.
    for (auto& pane : app.panes) pane.live_polled_at.reset();
    take_pending_goto_link(app);
  }
  // A later start left a link and said so: its word woke this frame.
  if (take_link_handed()) take_pending_goto_link(app);
  if (std::exchange(app.ui->voice_download_requested, false)) start_voice_download(app);
}

// The "release check" row: the check after 30 s of uptime (at once while the About
// page shows it), and its result.
void release_check_phase(App& app, double ui_time) {
  if (ui_time > kReleaseCheckDelaySeconds || app.ui->about->open) start_release_check(app);
  while (auto status = app.release_results->try_recv()) app.release_check = std::move(*status);
}

// The "pace" row: the pace of the next frame.
milliseconds last_steps(App& app, const FrameInput& in) {
  if (app.started_hidden && !app.user_active && in.input_active) app.user_active = true;
  if (app.started_hidden && !app.user_active) return std::chrono::seconds(60);
  if (app.settings.battery_saver) return std::chrono::seconds(1);
  return milliseconds(100);
}

using P = PhaseKind;

// The shortest pace of an animation on the battery saver.
constexpr milliseconds kSaverAnimationPace{50};

// Seconds of the UI's own frame requests (fades, slides, chips) as the pace.
milliseconds seconds_as_pace(double seconds) {
  return duration_cast<milliseconds>(std::chrono::duration<double>(seconds));
}

constexpr auto kFramePhases = join_phase_rows(
    std::to_array<FramePhase>({
    {"first steps", P::Intake, [](FrameContext& c) { first_steps(c.app, c.in); }},
    {"settings key capture", P::Intake,
     [](FrameContext& c) { c.key_capture = c.app.ui->settings_window->capturing_key; }},
    // A file picked in a dialog.
    {"picked file", P::Intake, [](FrameContext& c) { take_picked_file(c.app, c.app, c.app); }},
    // What the user's own files written off the frame change once written.
    {"user file answers", P::Intake,
     [](FrameContext& c) {
       take_palette_saves(c.app, c.app, c.app);
       take_product_reader_pages(c.app, c.host);
     }},
    // Close to background.
    {"close to tray", P::Intake,
     [](FrameContext& c) {
       if (c.app.settings.close_to_tray && c.in.close_requested) c.out.cancel_close_and_minimise = true;
     }},
    // Theme, density, accent and UI scale, and the motion switches.
    {"theme", P::Intake,
     [](FrameContext& c) {
       apply_theme_and_scale(c.app, c.in.os_dark, c.in.content_scale);
       motion_phase(c.app.settings);
       c.accent = ui_accent_colour(c.app.settings, c.in.os_dark);
       c.dark = !theme_is_light(c.app.settings.theme, c.in.os_dark);
     }},
    // The marker icons as textures, before anything draws markers.
    {"marker icons", P::Intake, [](FrameContext& c) { marker_icons_phase(c.app, c.app); }},
    // The newest GPS fix and the chase log, then the radar follow.
    {"gps", P::Intake,
     [](FrameContext& c) {
       c.unix_now = std::chrono::floor<std::chrono::seconds>(c.in.wall).time_since_epoch().count();
       gps_fix_intake(c.app, c.app, c.unix_now);
       gps_follow_step(c.app, c.app, c.app, c.in.now);
     }},
    // Position sharing with peers.
    {"sharing", P::Intake, [](FrameContext& c) { share_step(c.app, c.app, c.app, c.app, c.in.now, c.unix_now); }},
    // The cloud sign-in and settings sync.
    {"cloud", P::Intake, [](FrameContext& c) { cloud_intake_step(c.app, c.app.settings); }},
    // HRRR future radar while the active pane stands past its newest frame.
    {"future radar", P::Intake, [](FrameContext& c) { future_radar_step(c.app, c.app); }},
    // Background-failure notices.
    {"task errors", P::Intake,
     [](FrameContext& c) {
       drain_task_errors(c.app, c.in.now);
       drain_dialog_toasts(c.app, c.app);
     }},
    // Radar-data intake.
    {"radar intake", P::Intake, [](FrameContext& c) { drain_radar_messages(c.app, c.app, c.app, c.in.now); }},
    // The gridded fields' entries follow what the panes show, before their
    // answers are taken and their fetches started.
    {"grid layers", P::Intake, [](FrameContext& c) { sync_grid_overlay_entries(c.app, c.app); }},
    // Finished layer results.
    {"layer results", P::Intake, [](FrameContext& c) { process_alert_feed_results(c.app, c.in.now); }},
    // The fetch starts of the view, the gridded layers, the switched
    // feeds (the standing feeds every 120 s among them), lightning and the
    // derived layers; then the site's layers and the placefile layers.
    {"fetch starts", P::Intake,
     [](FrameContext& c) {
       c.wind_on = run_feed_fetch_starts(c.app, c.in.now, c.in.wall, system_local_hour(c.in.wall));
       run_site_layer_starts(c.app, c.in.now, c.in.wall);
     }},
    // The point tools' answers, and the active radar's freezing level while
    // ZDR columns want it (one request in 900 s).
    {"point answers", P::Intake,
     [](FrameContext& c) {
       take_point_answers(c.app);
       if (freezing_level_wanted(c.app, c.app, c.app)) refresh_site_freezing_level(c.app, c.app, c.app, c.in.now);
     }},
    // The GOES image times the map's satellite basemap asked for.
    {"satellite times", P::Intake, [](FrameContext& c) { drain_satellite_times(c.app.satellite); }},

    // The strip of icon buttons, the guided tour over the anchors the chrome
    // registered, then the chips.
    // Streamer mode shows the map alone: no strip, no chips.
    {"drawer strip", P::Draw,
     [](FrameContext& c) {
       if (!c.app.ui->streamer_mode)
         c.windows.drawer_strip =
             host_drawer_strip(drawer_strip_view(c.app, c.app, c.app, c.app, c.app, c.app, c.accent));
     }},
    {"tour", P::Draw,
     [](FrameContext& c) {
       c.windows.guides.tour = draw_tour(c.app.ui->tour, tour_baseline_of(active_pane(c.app)),
                                         tour_card_covered(*c.app.ui), c.accent, c.dark);
     }},
    {"chips", P::Draw,
     [](FrameContext& c) {
       if (!c.app.ui->streamer_mode)
         c.windows.guides.chips =
             draw_chips(c.app.ui->notices, chips_view(c.app, c.app, c.app, c.app), c.in.ui_time, c.accent);
     }},
    // The release check.
    {"release check", P::Intake, [](FrameContext& c) { release_check_phase(c.app, c.in.ui_time); }},
    // The About page, the cheat sheet, the first-run guide and Help.
    {"about", P::Draw,
     [](FrameContext& c) {
       c.windows.guides.about =
           draw_about_page(c.app.ui->about, c.app.ui->drawer, c.accent, about_check_row(c.app.release_check));
     }},
    // The cheat sheet writes nothing of the record; it closes at the escape row.
    {"cheat sheet", P::Draw,
     [](FrameContext& c) {
       CheatSheetState& sheet = c.app.ui->cheat_sheet;
       const auto rows = sheet.open ? bound_shortcut_rows(c.app, c.app, c.app) : std::vector<ShortcutRow>{};
       c.cheat_sheet_drawn = draw_cheat_sheet(sheet, rows, c.in.ui_time, c.accent, c.dark);
     }},
    // The first-run guide's position fix, before the guide draws on it.
    {"first run fix", P::Intake, [](FrameContext& c) { take_first_run_fix(c.app, c.app, c.app, c.app, c.in.now); }},
    {"first run", P::Draw,
     [](FrameContext& c) {
       if (c.app.ui->first_run->open)
         c.windows.guides.first_run = show_first_run_window(c.app.ui->first_run, c.app.settings.default_site);
     }},
    // The settings window's work of the frame (measuring, listing, the voice
    // check) just before it draws; the voice found joins its outcome.
    {"settings window work", P::Intake,
     [](FrameContext& c) {
       c.settings_found_voice = settings_window_work(c.app.ui->settings_window, settings_work_input(c.app, c.app, c.app));
     }},
    {"settings window", P::Draw,
     [](FrameContext& c) {
       c.settings_window = draw_settings_window(c.app.ui->settings_window, c.app.ui->drawer,
                                                settings_window_inputs(c.app, c.app, c.app, c.app), c.in.keys,
                                                std::move(c.settings_found_voice));
     }},
    {"help", P::Draw,
     [](FrameContext& c) {
       HelpState& help = c.app.ui->help;
       if (help.open)
         c.windows.guides.help =
             draw_help_page(help, c.app.ui->drawer, c.in.ui_time, bound_shortcut_rows(c.app, c.app, c.app));
     }},
    }),
    // The Event Library and the Chase Replay (the time scrubber and the GOES
    // bar draw after the pane data step, below), the site dialog, the
    // Placefile Manager page and the warning windows (the verification with
    // its reply, the active warnings with the warnings an Interrogate click
    // picked, the alert rules).
    list_draw_rows<DrawPlace::after_guides>(),
    std::to_array<FramePhase>({
    // The storm cells' severities, the "Storm attributes" table and the cell popover.
    {"storm cells", P::Draw,
     [](FrameContext& c) {
       if (const auto view = storm_cells_window_view(c.app, c.app, c.app, c.app, c.accent, c.app.clock->now()))
         c.windows.storm_cells = draw_storm_cells_window(*view, c.app.ui->storm_cells_window, c.app.ui->drawer,
                                                         c.app.ui->popovers);
     }},
    }),
    // The zone name card, the place windows, the climatology with its tracks.
    list_draw_rows<DrawPlace::after_storm_cells>(),
    std::to_array<FramePhase>({
    // The point windows: their answers and the popover's nowcast, then the
    // discussion, tropical products, sounding and forecast popover.
    {"point window answers", P::Intake,
     [](FrameContext& c) {
       take_point_window_answers(c.app, c.in.now);
       update_point_nowcast(c.app, c.app, c.app, c.app);
     }},
    {"point windows", P::Draw,
     [](FrameContext& c) {
       c.windows.point_windows =
           draw_point_windows(point_windows_view(c.app, c.app, c.app, c.app), c.app.ui->point_windows, c.app.ui->drawer);
     }},
    }),
    // The Sensors page of the Sensors overlay; the radar tool windows (wind
    // profile, cross-section, 3D view, CAPPI slice and the Layer Manager),
    // after the pictures they show came in.
    list_draw_rows<DrawPlace::after_point_windows>(),
    std::to_array<FramePhase>({
    // The offline pack's progress, polled every 250 ms while it runs.
    {"offline pack", P::Intake,
     [](FrameContext& c) {
       if (drain_offline_pack(c.app)) request_ui_frame_within(0.25);
     }},
    }),
    // The colour-table editor, its working copy loaded (or a picked file read)
    // first; the Storm Digest after its rewrite answer; the details popup of
    // a clicked map feature.
    list_draw_rows<DrawPlace::after_offline_pack>(),
    std::to_array<FramePhase>({
    // A clicked spotter's details for that popup.
    {"picked spotter", P::Intake, [](FrameContext& c) { take_picked_spotter(c.app, c.app, c.app); }},

    // The pictures of the map's cards and the station cards' cameras, then the open station cards.
    {"card pictures", P::Intake,
     [](FrameContext& c) {
       take_station_card_pictures(c.app, c.app, c.app);
       take_card_pictures(c.app, c.app);
     }},
    }),
    // The open station cards, then the video window of a direct camera
    // stream, its player's newest frame taken first.
    list_draw_rows<DrawPlace::after_card_pictures>(),
    // The follow badge and the chase HUD.
    list_draw_rows<DrawPlace::tool_windows_end>(),
    std::to_array<FramePhase>({

    // The window outcomes, applied once all are drawn; the strip's share
    // click handed on after its own apply.
    {"drawer strip outcome", P::Apply,
     [](FrameContext& c) {
       if (!c.windows.drawer_strip) return;
       apply_drawer_strip_outcome(c.app, c.app, c.app, *c.windows.drawer_strip);
       // The strip's share is the catalogue's "copy view link".
       if (c.windows.drawer_strip->share) run_palette_action(c.app, palette_action::CopyViewLink{}, c.host);
     }},
    {"settings window outcome", P::Apply,
     [](FrameContext& c) {
       if (c.settings_window) apply_settings_window_outcome(c.app, c.app, c.app, *c.settings_window, c.host);
     }},
    {"chips outcome", P::Apply,
     [](FrameContext& c) {
       if (c.windows.guides.chips) apply_chips_outcome(c.app, c.app, *c.windows.guides.chips, c.host, c.in.now);
     }},
    {"about outcome", P::Apply,
     [](FrameContext& c) {
       if (c.windows.guides.about) apply_about_outcome(*c.windows.guides.about, c.host);
     }},
    // Every frame: a guide shut by any way counts as done.
    {"first run outcome", P::Apply,
     [](FrameContext& c) { apply_first_run_outcome(c.app, c.app, c.app, c.app, c.windows.guides.first_run, c.in.now); }},
    // Every frame: the tour's second stop keeps the panel open.
    {"tour outcome", P::Apply, [](FrameContext& c) { apply_tour_outcome(c.app, c.app, c.windows.guides.tour); }},
    {"help outcome", P::Apply,
     [](FrameContext& c) {
       if (c.windows.guides.help) apply_help_outcome(c.app, *c.windows.guides.help);
     }},
    }),
    // The feature details, the video window, the site and warning windows.
    list_apply_rows<ApplyPlace::after_guides>(),
    std::to_array<FramePhase>({
    // The popover's "See in 3D" starts the 3D view's build after the unit's apply.
    {"storm cells outcome", P::Apply,
     [](FrameContext& c) {
       if (c.windows.storm_cells && apply_storm_cells_outcome(c.app, c.app, c.app, c.app, *c.windows.storm_cells, c.in.now))
         start_volume3d_build(c.app, c.host);
     }},
    }),
    // The digest's outcome.
    list_apply_rows<ApplyPlace::after_storm_cells>(),
    std::to_array<FramePhase>({
    {"point windows outcome", P::Apply,
     [](FrameContext& c) { apply_point_windows_outcome(c.app, c.app, c.app, c.app, c.windows.point_windows, c.host); }},
    }),
    // The rest: the Sensors page, the station cards (closed cards dropped every
    // frame, whoever closed them), the follow badge, the place windows, the
    // climatology, the radar tools, the palette editor, the event library and
    // the replay (which asks for the next frame soon while it plays).
    list_apply_rows<ApplyPlace::after_point_windows>(),
    std::to_array<FramePhase>({

    // What the pages left in the drawer, read by the keys and the panel.
    {"drawer pages", P::After,
     [](FrameContext& c) {
       settle_drawer_stack(c.app.ui->drawer, static_cast<std::uint64_t>(ImGui::GetFrameCount()));
     }},
    // The keyboard shortcuts: the frame's presses matched against the
    // bindings; the cheat sheet sees only the presses they left.
    {"key bindings", P::After,
     [](FrameContext& c) {
       if (!c.key_capture) c.leftover_keys = run_key_bindings(c.app, ImGui::GetIO(), c.in.keys, c.host);
       window_keys_step(c.app, c.leftover_keys, c.out.window, c.host);
     }},
    // Escape closes one thing, the one in front; the cheat sheet and the map
    // tool close by their own steps.
    {"escape", P::After,
     [](FrameContext& c) {
       c.escaped = escape_step(c.app, c.app, c.leftover_keys, static_cast<std::uint64_t>(ImGui::GetFrameCount()));
       close_cheat_sheet_on_input(c.app.ui->cheat_sheet, c.cheat_sheet_drawn, c.leftover_keys, ImGui::GetIO());
     }},
    // The warning tour, then the motion governor.
    {"warning tour", P::After, [](FrameContext& c) { warning_tour_step(c.app, c.app, c.app, c.in.now); }},
    {"motion governor", P::After,
     [](FrameContext& c) {
       if (MotionGovernor* governor = motion_governor())
         motion_governor_step(*governor, c.app.settings.reduce_motion, ImGui::GetIO().DeltaTime);
     }},
    // Warning banners and toasts, expired by the frame's clocks,
    // drawn, and a clicked toast dismissed.
    {"notices expiry", P::Intake, [](FrameContext& c) { expire_notices(c.app, c.app, c.in.now); }},
    {"notices", P::Draw,
     [](FrameContext& c) {
       c.windows.guides.notices =
           draw_notices(c.app.feeds.rules.recent_alerts, c.app.frame_times.wall, c.app.toasts, c.in.now, c.accent, c.dark);
     }},
    {"notices outcome", P::Apply,
     [](FrameContext& c) {
       if (c.windows.guides.notices) apply_notices_outcome(c.app, *c.windows.guides.notices);
     }},
    // Each pane's radar data; then the derived layers once more: a loop's
    // step onto a volume whose grids are kept shows them with its sweep, in
    // this frame.
    {"pane data", P::After,
     [](FrameContext& c) {
       c.pane_repaint = run_pane_data_step(c.app, c.in.now, c.host);
       run_derived_layer_start(c.app, c.in.now);
     }},
    // The time scrubber and the GOES bar, drawn after the pane data step
    // stepped the loop: the strip marks the frame the map and the pill show
    // in this frame, not the one before the step. Applied before the map
    // area, which keeps its legend and readout clear of the strip.
    {"time controls", P::Draw,
     [](FrameContext& c) {
       c.windows.time_controls = time_controls_body(time_controls_view(c.app, c.app, c.app, ImGui::GetIO().DisplaySize.x));
     }},
    {"time controls outcome", P::Apply,
     [](FrameContext& c) { apply_time_controls_outcome(c.app, c.app, c.app, c.windows.time_controls); }},
    // The capture the scrubber's settings asked for, once the scrubber's own apply ran.
    {"capture row", P::Apply,
     [](FrameContext& c) { apply_capture_rows_action(c.app, c.windows.time_controls.capture); }},
    {"overlay mesh", P::After, [](FrameContext& c) { update_overlay_mesh(c.app); }},
    // The map area with the panes; the placefiles' icons and labels
    // collected anew for them.
    {"map area", P::Draw,
     [](FrameContext& c) {
       const auto items = collect_visible_placefile_items(
           c.app, c.app, c.app, c.app, std::chrono::time_point_cast<std::chrono::nanoseconds>(c.in.wall));
       c.windows.map_area = draw_map_area(c.app, placefile_symbols(c.app, c.app, items));
     }},
    // The place searches' answers, and the preview tiles the basemap pickers show.
    {"place search answers", P::Intake, [](FrameContext& c) { drain_place_search(c.app, c.in.now); }},
    {"basemap thumbnails", P::Intake,
     [](FrameContext& c) {
       if (c.app.ui->panel->open || c.app.ui->basemap_popup->open) take_basemap_thumbnails(c.app);
     }},
    // The window chrome and the pill, or the streamer hint, over the map.
    {"chrome", P::Draw,
     [](FrameContext& c) {
       const ImGuiViewport* vp = ImGui::GetMainViewport();
       const ChromeRect rect{vp->Pos.x, vp->Pos.y, vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y};
       c.windows.chrome = draw_window_chrome(chrome_view(c.app, rect, c.in.decorated, c.in.maximised,
                                                         chrome_accent(c.app.settings, c.in.os_dark)));
     }},
    // The main panel under the pill with its App section.
    {"panel", P::Draw,
     [](FrameContext& c) { c.windows.panel = panel_phase(c.app, {ImGui::GetIO().DisplaySize.y, c.in.os_dark}); }},
    // The active map tool: Escape (unless a binding took it) ends it; else its chip.
    {"map tool chip", P::Draw,
     [](FrameContext& c) {
       c.windows.map_tool_chip = draw_map_tool_chip(
           map_tool_chip_frame(c.app, c.app, c.escaped == EscapeTarget::MapTool, c.accent), c.dark);
     }},
    // The map's basemap picker under the button column's "Background map".
    {"basemap picker", P::Draw,
     [](FrameContext& c) {
       if (!c.app.ui->basemap_popup->open || c.app.ui->streamer_mode) return;
       const ImGuiViewport* vp = ImGui::GetMainViewport();
       c.windows.basemap_popup = draw_basemap_popup(
           basemap_popup_view(active_pane(c.app).basemap, c.app.settings,
                              {vp->Pos.x, vp->Pos.y, vp->Size.x, vp->Size.y, c.app.ui_zoom},
                              basemap_thumbnail_lookup(c.app)));
     }},
    // The caption card of a captioned capture, drawn in the frames before it.
    {"caption stamp", P::Draw,
     [](FrameContext& c) {
       if (const auto view = caption_stamp_view(c.app, c.accent))
         c.windows.caption_stamp = draw_caption_stamp(*view, c.dark);
     }},
    // The mini loop's playback (the overlay switch opens and closes
    // it), then its window.
    {"mini loop playback", P::Intake,
     [](FrameContext& c) {
       if (const auto within = mini_loop_step(c.app, c.app, c.app, c.in.now, c.host)) request_ui_frame_within(*within);
     }},
    {"mini loop", P::Draw,
     [](FrameContext& c) {
       if (const auto view = mini_loop_view(c.app, c.app))
         c.windows.mini_loop =
             draw_mini_loop_body(*view, [&](const PaneRect& r) {
               c.windows.mini_loop_click = draw_mini_loop_pane(c.app, view->pane, r);
             });
     }},
    }),
    // The last run's crash report while the record holds one, above the rest.
    list_draw_rows<DrawPlace::over_map_end>(),
    std::to_array<FramePhase>({
    // Their outcomes, once all are drawn: the map's moment pick and clicks first.
    {"map area outcome", P::Apply,
     [](FrameContext& c) {
       apply_map_area_outcome(c.app, c.windows.map_area, c.host);
     }},
    {"chrome outcome", P::Apply,
     [](FrameContext& c) {
       if (!c.windows.chrome) return;
       apply_pill_outcome(c.app, c.app, c.windows.chrome->pill);
       merge_window_requests(c.out.window, c.windows.chrome->window);
     }},
    {"panel outcome", P::Apply,
     [](FrameContext& c) {
       if (c.windows.panel)
         merge_window_requests(c.out.window, apply_panel_row(c.app, *c.windows.panel, c.host, c.in.now));
     }},
    {"map tool chip outcome", P::Apply,
     [](FrameContext& c) {
       if (!c.windows.map_tool_chip) return;
       apply_map_tool_chip_outcome(c.app, c.windows.map_tool_chip->chip);
       c.out.crosshair_cursor = c.windows.map_tool_chip->crosshair;
     }},
    {"basemap picker outcome", P::Apply,
     [](FrameContext& c) {
       if (c.windows.basemap_popup) apply_basemap_popup_outcome(c.app, c.app, c.app, c.app, *c.windows.basemap_popup);
     }},
    // A frame the card was drawn counts down its capture's wait.
    {"caption stamp outcome", P::Apply,
     [](FrameContext& c) {
       if (c.windows.caption_stamp) apply_caption_stamp_outcome(c.app, *c.windows.caption_stamp);
     }},
    {"mini loop outcome", P::Apply,
     [](FrameContext& c) {
       // The click first: it was made in the loop as drawn, before a close.
       if (c.windows.mini_loop_click) apply_mini_loop_pane_click(c.app, *c.windows.mini_loop_click, c.host);
       if (c.windows.mini_loop) apply_mini_loop_outcome(c.app, c.app, *c.windows.mini_loop);
     }},
    }),
    list_apply_rows<ApplyPlace::over_map_end>(),
    std::to_array<FramePhase>({
    // Settings autosave.
    {"settings save", P::After, [](FrameContext& c) { save_settings_if_changed(c.app, c.app, c.app, c.app, c.in.now); }},
    // Screenshots: the one handed in delivered, the next asked of the shell.
    {"captures", P::After,
     [](FrameContext& c) {
       c.captures = capture_step(c.app, c.in.screenshot);
       c.out.want_screenshot = c.captures.want_screenshot;
       c.out.map_layers_redraw =
           std::ranges::any_of(c.app.pane_paints, [](const auto& paint) { return paint->redraw_layers; });
       if (const auto area = pane_paints_redraw_area(c.app.pane_paints))
         c.out.map_layers_area = DrawnArea{area->min_x, area->min_y, area->max_x, area->max_y};
       c.out.map_pictures = pane_paints_picture_key(c.app.pane_paints);
     }},
    // The next frame's pace.
    {"pace", P::After,
     [](FrameContext& c) {
       FrameOutcome& out = c.out;
       out.next_frame_within = last_steps(c.app, c.in);
       if (c.captures.busy || c.unit_asks.next_frame_soon)
         out.next_frame_within = std::min(out.next_frame_within, milliseconds(30));
       // Animations at their pace, on the battery saver at a third of it.
       const milliseconds shortest = c.app.settings.battery_saver ? kSaverAnimationPace : milliseconds(16);
       if (c.app.warning_pulse_in)
         out.next_frame_within = std::min(
             out.next_frame_within,
             std::max(std::chrono::ceil<milliseconds>(std::chrono::duration<double>(*c.app.warning_pulse_in)), shortest));
       // What the UI asked for (fades, slides, chips), unless the window is hidden.
       if (const auto ui_frame = take_ui_frame_request(); ui_frame && !(c.app.started_hidden && !c.app.user_active))
         out.next_frame_within = std::min(out.next_frame_within, std::max(seconds_as_pace(*ui_frame), shortest));
       if (c.wind_on) out.next_frame_within = std::min(out.next_frame_within, std::max(kWindFramePace, shortest));
       if (c.pane_repaint) out.next_frame_within = std::min(out.next_frame_within, seconds_as_pace(*c.pane_repaint));
       // A quick click reaches the window in one batch of events, so this
       // frame saw the press and only the next sees the release, which is
       // what a row or a button answers: that one comes at once, not at the
       // idle pace.
       if (std::ranges::any_of(ImGui::GetIO().MouseClicked, std::identity{})) out.next_frame_within = milliseconds(0);
     }},
}));
static_assert(list_rows_placed(kFramePhases), "a unit of the list names a place the table does not run");

}  // namespace

std::span<const FramePhase> frame_phases() {
  return kFramePhases;
}

}  // namespace gustline
