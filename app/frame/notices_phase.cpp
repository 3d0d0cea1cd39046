/*
 * Draws the frame's guides, notices and drawer pages, mostly one function to a unit, and hands
 * back what the user did for a later step to carry out. The open flags and the units' own state
 * live in `app.ui`, which is how one unit can hold back another. Order matters in two places: the
 * cheat sheet's close step needs the answer of its draw in the same frame, and the tour uses up
 * the anchors registered before it.
 */
#include "app/frame/notices_phase.hpp"

#include <algorithm>
#include <utility>

#include "app/alerts/rules.hpp"
#include "app/alerts/sounds.hpp"
#include "app/actions/palette_actions.hpp"
#include "app/frame/menu_rows.hpp"
#include "app/frame/palette_run.hpp"
#include "app/frame/theme.hpp"
#include "app/platform/version.hpp"
#include "app/state/app.hpp"
#include "app/ui/about/about_body.hpp"
#include "app/ui/catalogue/command_registry.hpp"
#include "app/ui/drawer_strip/drawer_strip_apply.hpp"
#include "app/ui/drawer/drawer.hpp"
#include "app/ui/drawer/drawer_page.hpp"
#include "app/ui/cheat_sheet/cheat_sheet_body.hpp"
#include "app/ui/first_run/first_run_body.hpp"
#include "app/ui/help/help_body.hpp"
#include "app/ui/tour/tour_body.hpp"
#include "app/ui/motion_flags.hpp"
#include "app/ui/notices/notices_body.hpp"
#include "app/tasks/radar_messages.hpp"
#include "app/tasks/voice_download.hpp"
#include "app/ui/settings_window/settings_window.hpp"
#include "app/ui/settings_window/settings_window_apply.hpp"
#include "app/ui/settings_window/settings_window_work.hpp"
#include "app/platform/folders.hpp"
#include "base/log.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_state.hpp"
#include "base/clock.hpp"

namespace gustline {

// The user's accent replaces the theme's colour whole, not channel by channel, and the result is
// always opaque.
ImU32 ui_accent_colour(const App& app, bool os_dark) {
  Rgb c = theme_colours(app.settings.theme, os_dark).accent;
  if (app.settings.accent) c = *app.settings.accent;
  return IM_COL32(c[0], c[1], c[2], 255);
}

// Written again every frame, so a changed setting holds from the next one; with no governor the
// step does nothing.
void motion_phase(const App& app) {
  // The setting alone: the governor's trip stays for the window's life.
  if (MotionGovernor* governor = motion_governor()) governor->reduce_motion_flag = app.settings.reduce_motion;
}

std::optional<AboutOutcome> about_phase(App& app, ImU32 accent) {
  if (!app.ui->about.open) return std::nullopt;
  return show_drawer_page(app.ui->drawer, kAboutTitle, app.ui->about.open, 0, kAboutWidth, [&] {
    return show_about_window(std::nullopt, accent, about_check_row(app.release_check));
  });
}

bool cheat_sheet_phase(App& app, double ui_time, ImU32 accent, bool dark) {
  auto& sheet = app.ui->cheat_sheet;
  if (!sheet.open) {
    // Forgetting the time lets the next opening fade in from the start again.
    sheet.opened_at.reset();
    return false;
  }
  // The fade counts from the first frame drawn, not from the key press that opened the sheet.
  if (!sheet.opened_at) sheet.opened_at = ui_time;
  const auto bindings = active_key_bindings(app.settings);
  const auto rows = shortcut_rows(bindings, catalogue_shortcut_naming(build_command_registry(app)));
  const auto view = cheat_sheet_view_model(rows, ui_time, *sheet.opened_at, ui_animations_off());
  // While the fade is below 1 the next frame is wanted at once, as without input nothing else need
  // redraw the window; at 1 the requests stop.
  if (view.fade < 1) request_ui_frame_within(0);
  show_cheat_sheet_overlay(ui_content_rect(), accent, dark, view);
  return true;
}

// `drawn` is the answer of cheat_sheet_phase in this frame. A sheet that a key opened after that
// draw is open but not drawn, so the very input that opened it cannot close it.
void cheat_sheet_close_step(App& app, bool drawn, std::span<const KeyPress> leftover, const ImGuiIO& io) {
  if (!drawn || !app.ui->cheat_sheet.open) return;
  CheatSheetCloseInput in;
  // Left, right and middle button count alike, on release.
  for (int b = 0; b < 3; ++b) in.clicked = in.clicked || io.MouseReleased[b];
  for (const auto& p : leftover) {
    in.escape = in.escape || p.key == LogicalKey::Escape;
    in.question_mark = in.question_mark || p.key == LogicalKey::Questionmark;
  }
  if (cheat_sheet_closes(in)) app.ui->cheat_sheet.open = false;
}

std::optional<FirstRunOutcome> first_run_phase(App& app) {
  auto& state = app.ui->first_run;
  if (!state.open) return std::nullopt;
  return show_first_run_window(state, app.settings.default_site);
}

void cloud_intake_phase(App& app) {
  // The tasks need a runtime to run on, so without one the whole step is skipped.
  if (!app.runtime) return;
  const CloudTasks tasks{*app.runtime, *app.clock, {}};
  (void)cloud_frame_step(app.cloud, app.settings, tasks);
}

std::optional<SettingsWindowOutcome> settings_window_phase(App& app, std::span<const KeyEvent> keys) {
  auto& state = app.ui->settings_window;
  SettingsWorkInput work = settings_work_input(app);
  if (state.open) work.palette_folder = colortables_dir();
  std::optional<SettingsWindowOutcome> out;
  // Called with the window closed as well; a voice it finds still reaches the caller through `out`
  // below.
  auto found_voice = settings_window_work(state, work);
  if (state.open) {
    if (auto window =
            show_side_drawer(app.ui->drawer, kSettingsTitle, state.open, 0, kSettingsWidth, new_tool_window(kSettingsTitle))) {
      // Only the body depends on this answer: Dear ImGui wants End after every Begin, even for a
      // collapsed window.
      if (begin_tool_window(*window)) {
        note_window(window->title);
        PalettesPageInput palettes{work.palette_folder, app.color_tables->errors};
        // Whole seconds since the epoch, rounded down: 12.9 becomes 12.
        const std::int64_t now_unix =
            std::chrono::floor<std::chrono::seconds>(app.frame_times.wall).time_since_epoch().count();
        const auto catalogue = build_command_registry(app);
        out = show_settings_window(state, app.settings, sync_status_view(app.cloud), now_unix, palettes, *catalogue, keys);
      }
      ImGui::End();
    }
  }
  if (found_voice) {
    // A window that was not drawn gave no outcome, so an empty one is made to carry the voice.
    if (!out) out.emplace();
    out->found_voice = std::move(found_voice);
  }
  // The flag is read again because the window may have been closed while it was drawn. A key
  // capture must not outlive the window, or the next key pressed elsewhere could still count as a
  // new binding.
  if (!state.open) state.capture.reset();
  state.capturing_key = state.open && state.capture.has_value();
  // The General page's two buttons are the window's own flags; the apply
  // step carries them out even in a frame the window did not draw.
  if (!out && (state.setup_again_requested || state.tour_requested)) out.emplace();
  return out;
}

std::optional<HelpHubOutcome> help_phase(App& app, double ui_time) {
  auto& help = app.ui->help;
  if (!help.open) return std::nullopt;
  return show_drawer_page(app.ui->drawer, kHelpTitle, help.open, 0, kHelpWidth, [&] {
    // Built by the same calls as the cheat sheet's rows, so the page and the sheet list the same
    // shortcuts.
    const auto rows = shortcut_rows(active_key_bindings(app.settings), catalogue_shortcut_naming(build_command_registry(app)));
    return show_help_hub(help, ui_time, rows);
  });
}

std::optional<TourOutcome> tour_phase(App& app, ImU32 accent, bool dark) {
  auto& tour = app.ui->tour;
  std::optional<TourOutcome> out;
  // While the guide or the sheet is up, the tour neither advances nor draws, but it stays open and
  // goes on afterwards.
  if (tour.open && !app.ui->first_run.open && !app.ui->cheat_sheet.open) {
    const Pane& pane = active_pane(app);
    // What the pane shows now, from which tour_advance finds the step. The tilt is capped before
    // it is narrowed to eight bits: 256 would otherwise wrap to 0 and pass for the lowest tilt.
    const TourBaseline now{static_cast<std::int64_t>(pane.frame_cursor), pane.product, pane.srv,
                           static_cast<std::uint8_t>(std::min<std::uint64_t>(pane.tilt, 255)), pane.live};
    const std::size_t index = tour_advance(tour, now);
    // The one index picks the anchor, the text and the step shown, so the tour must have advanced
    // before the layout is made.
    const auto layout = tour_layout(ui_content_rect(), tour.anchors[index]);
    out = TourOutcome{show_tour(layout, tour_body_text(index, pane.product, tour.panel_drawn), index, accent, dark)};
  }
  // The chrome registers them anew as it draws.
  tour.anchors = {};
  // Cleared even while the tour is closed, so a panel no longer drawn is not taken for one that
  // is.
  tour.panel_drawn = false;
  return out;
}

std::optional<ChipsOutcome> chips_phase(App& app, double ui_time, ImU32 accent) {
  // Streamer mode shows the map alone.
  if (app.ui->streamer_mode) return std::nullopt;
  auto& notices = app.ui->notices;
  ChipsOutcome out;
  const Pane& pane = active_pane(app);
  const std::optional<std::string> pane_error =
      pane.error.empty() ? std::nullopt : std::optional<std::string>(pane.error);
  // The step decides from the error and the time whether the chip shows. Its answer is applied
  // here at once, as it touches only the chip's own state; just the copy request is passed on.
  if (error_chip_step(notices.error_chip, pane_error, ui_time))
    out.copy = apply_error_chip_outcome(notices.error_chip, show_error_chip(notices.error_chip), ui_time).copy;
  std::optional<std::string> newer;
  // Any other state of the release check leaves `newer` empty, so there is no tag to offer.
  if (const auto* n = std::get_if<release_status::Newer>(&app.release_check)) newer = n->tag;
  out.download =
      show_update_area(newer, !app.feeds.rules.recent_alerts.empty(), accent, notices.update_chip_dismissed);
  out.dismiss_settings_notice = show_settings_notices(app.settings_read_notice, app.settings_save_failure);
  paint_launch_sweep(ui_time, accent, ui_animations_off());
  return out;
}

std::optional<DrawerStripOutcome> drawer_strip_phase(const App& app, ImU32 accent) {
  // Streamer mode shows the map alone.
  if (app.ui->streamer_mode) return std::nullopt;
  return host_drawer_strip(drawer_strip_view(app, accent));
}

void apply_drawer_strip_row(App& app, const DrawerStripOutcome& outcome, ActionHost& host) {
  apply_drawer_strip_outcome(app, app, app, outcome);
  // Comes last, so the link is made from the state the strip's other changes left.
  if (outcome.share) run_palette_action(app, palette_action::CopyViewLink{}, host);
}

NoticesOutcome notices_phase(const App& app, Instant now, ImU32 accent, bool dark) {
  // Alerts are measured against the wall clock, toasts against the frame's own clock, the one they
  // were stamped with.
  show_warning_banners(app.feeds.rules.recent_alerts, app.frame_times.wall);
  return {show_toasts(app.toasts, now, accent, dark)};
}

}  // namespace gustline
