#include "app/frame/notices_phase.hpp"

#include <algorithm>
#include <tuple>
#include <utility>

#include "app/alerts/home_status.hpp"
#include "app/alerts/rules.hpp"
#include "app/alerts/sounds.hpp"
#include "app/actions/palette_actions.hpp"
#include "app/frame/menu_rows.hpp"
#include "app/frame/palette_run.hpp"
#include "app/frame/theme.hpp"
#include "app/platform/version.hpp"
#include "app/render/mercator.hpp"
#include "app/settings/settings_file.hpp"
#include "app/state/alert_level.hpp"
#include "app/ui/about/about.hpp"
#include "app/ui/catalogue/command_registry.hpp"
#include "app/ui/chrome/drawer_strip.hpp"
#include "app/ui/drawer/drawer.hpp"
#include "app/ui/first_run/first_run.hpp"
#include "app/ui/help/cheat_sheet.hpp"
#include "app/ui/help/help_hub.hpp"
#include "app/ui/help/tour.hpp"
#include "app/ui/motion_flags.hpp"
#include "app/ui/notices/notices.hpp"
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
namespace {

void notices_save_settings(const App& app) {
  // The save logs its own failure; the guide goes on either way.
  (void)try_save_settings(app.settings);
}

// The finish steps of the first-run guide: done and saved, the active pane
// on the site, the GPS toast, the tour.
void finish_first_run(App& app, const std::string& site, bool by_gps, bool tour, Instant now) {
  app.settings.setup_done = true;
  notices_save_settings(app);
  Pane& pane = active_pane(app);
  pane.site = site;
  if (const auto* s = dezova::find_radar_site(site)) {
    pane.center_x = mercator_x(s->lon);
    pane.center_y = mercator_y(s->lat);
  }
  if (by_gps)
    push_toast(app.toasts, "Nearest radar: " + site + " \u2014 change it any time in the panel", ToastKind::Info, now);
  if (tour) start_tour(app.ui->tour);
}

}  // namespace

ImU32 ui_accent_colour(const App& app, bool os_dark) {
  Rgb c = theme_colours(app.settings.theme, os_dark).accent;
  if (app.settings.accent) c = *app.settings.accent;
  return IM_COL32(c[0], c[1], c[2], 255);
}

void motion_phase(const App& app) {
  // The setting alone: the governor's trip stays for the rest of the run.
  motion_governor().reduce_motion_flag = app.settings.reduce_motion;
}

void about_phase(App& app, ImU32 accent, ActionHost& host) {
  if (!app.ui->about_open) return;
  auto window = show_side_drawer(app.ui->drawer, kAboutTitle, app.ui->about_open, 0, kAboutWidth, new_tool_window(kAboutTitle));
  if (!window) return;
  std::optional<std::string_view> link;
  if (begin_tool_window(*window)) {
    note_window(window->title);
    ImGui::TextDisabled("Version, links, and whether a newer release is out");
    link = show_about_window(std::nullopt, accent, app.release_check);
  }
  ImGui::End();
  if (link) host.open_address(std::string(*link));
}

bool cheat_sheet_phase(App& app, double ui_time, ImU32 accent, bool dark) {
  if (!app.ui->cheat_sheet_open) {
    app.ui->cheat_sheet_opened_at.reset();
    return false;
  }
  if (!app.ui->cheat_sheet_opened_at) app.ui->cheat_sheet_opened_at = ui_time;
  const float t = ui_animations_off() ? 1.0f : cheat_sheet_fade(ui_time, *app.ui->cheat_sheet_opened_at);
  if (t < 1) request_ui_frame_within(0);
  const auto bindings = active_key_bindings(app.settings);
  const auto rows = shortcut_rows(bindings, catalogue_shortcut_naming(build_command_registry(app)));
  const auto groups = cheat_sheet_groups(rows);
  show_cheat_sheet_overlay(ui_content_rect(), accent, dark, t, groups);
  return true;
}

void cheat_sheet_close_step(App& app, bool drawn, std::span<const KeyPress> leftover, const ImGuiIO& io) {
  if (!drawn || !app.ui->cheat_sheet_open) return;
  CheatSheetCloseInput in;
  for (int b = 0; b < 3; ++b) in.clicked = in.clicked || io.MouseReleased[b];
  for (const auto& p : leftover) {
    in.escape = in.escape || p.key == LogicalKey::Escape;
    in.question_mark = in.question_mark || p.key == LogicalKey::Questionmark;
  }
  if (cheat_sheet_closes(in)) app.ui->cheat_sheet_open = false;
}

void first_run_phase(App& app, Instant now) {
  auto& fr = app.ui->first_run;
  if (fr.open) {
    if (fr.fix) {
      if (const auto fix = fr.fix->latest()) {
        const std::string site(nearest_nexrad_site(fix->latitude, fix->longitude));
        app.settings.default_site = site;
        fr.open = false;
        fr.fix.reset();
        finish_first_run(app, site, true, false, now);
      }
    }
  }
  if (fr.open) {
    bool window_open = true;
    FirstRunOutcome out;
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_FirstUseEver, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(460, 0), ImGuiCond_FirstUseEver);
    if (ImGui::Begin(kWelcomeTitle, &window_open, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse)) {
      note_window(kWelcomeTitle);
      out = show_first_run_page(fr, app.settings.default_site, ImGui::GetMainViewport()->WorkSize.x);
    }
    ImGui::End();
    if (out.picked_site) app.settings.default_site = *out.picked_site;
    if (out.locate_clicked) {
      fr.fix = spawn_gpsd_thread(fr.gpsd_port);
      fr.no_gpsd = !fr.fix;
    }
    if (out.choice != FirstRunChoice::Nothing) {
      fr.open = false;
      fr.fix.reset();
      finish_first_run(app, app.settings.default_site, false, out.choice == FirstRunChoice::WithTour, now);
    } else if (!window_open) {
      fr.open = false;
      fr.fix.reset();
    }
  }
  if (!fr.open && !app.settings.setup_done) {
    app.settings.setup_done = true;
    notices_save_settings(app);
  }
}

void cloud_intake_phase(App& app) {
  if (!app.runtime) return;
  const CloudTasks tasks{*app.runtime, *app.clock, {}};
  (void)cloud_frame_step(app.cloud, app.settings, tasks);
}

std::optional<SettingsWindowOutcome> settings_window_phase(App& app) {
  auto& state = app.ui->settings_window;
  SettingsWorkInput work = settings_work_input(app);
  if (state.open) work.palette_folder = colortables_dir();
  std::optional<SettingsWindowOutcome> out;
  auto found_voice = settings_window_work(state, work);
  if (state.open) {
    if (auto window =
            show_side_drawer(app.ui->drawer, kSettingsTitle, state.open, 0, kSettingsWidth, new_tool_window(kSettingsTitle))) {
      if (begin_tool_window(*window)) {
        note_window(window->title);
        PalettesPageInput palettes{work.palette_folder, app.color_tables.errors};
        const std::int64_t now_unix =
            std::chrono::floor<std::chrono::seconds>(app.frame_times.wall).time_since_epoch().count();
        const auto catalogue = build_command_registry(app);
        out = show_settings_window(state, app.settings, sync_status_view(app.cloud), now_unix, palettes, *catalogue);
      }
      ImGui::End();
    }
  }
  if (found_voice) {
    if (!out) out.emplace();
    out->found_voice = std::move(found_voice);
  }
  if (!state.open) state.capture.reset();
  state.capturing_key = state.open && state.capture.has_value();
  // The General page's two buttons are the window's own flags; the apply
  // step carries them out even in a frame the window did not draw.
  if (!out && (state.setup_again_requested || state.tour_requested)) out.emplace();
  return out;
}

void help_phase(App& app, double ui_time) {
  if (!app.ui->help_open) return;
  auto window = show_side_drawer(app.ui->drawer, kHelpTitle, app.ui->help_open, 0, kHelpWidth, new_tool_window(kHelpTitle));
  if (!window) return;
  HelpHubOutcome out;
  if (begin_tool_window(*window)) {
    note_window(window->title);
    const auto rows = shortcut_rows(active_key_bindings(app.settings), catalogue_shortcut_naming(build_command_registry(app)));
    out = show_help_hub(app.ui->help_query, ui_time, rows);
  }
  ImGui::End();
  if (out.start_tour) start_tour(app.ui->tour);
}

void tour_phase(App& app, ImU32 accent, bool dark) {
  auto& tour = app.ui->tour;
  if (tour.open && tour.step == 1) {
    app.ui->panel_open = true;
    overlay_on(app.overlays, OverlayKind::AlertPanel) = false;
  }
  if (tour.open && !app.ui->first_run.open && !app.ui->cheat_sheet_open) {
    const Pane& pane = active_pane(app);
    const TourBaseline now{static_cast<std::int64_t>(pane.frame_cursor), pane.product, pane.srv,
                           static_cast<std::uint8_t>(std::min<std::uint64_t>(pane.tilt, 255)), pane.live};
    const std::size_t index = tour_advance(tour, now);
    const auto layout = tour_layout(ui_content_rect(), tour.anchors[index]);
    const auto action = show_tour(layout, tour_body_text(index, pane.product, tour.panel_drawn), index, accent, dark);
    apply_tour_action(tour, action);
  }
  tour.anchors = {};
  tour.panel_drawn = false;
}

void chips_phase(App& app, Instant now, double ui_time, ImU32 accent, ActionHost& host) {
  // Streamer mode shows the map alone.
  if (app.ui->streamer_mode) return;
  const Pane& pane = active_pane(app);
  const std::optional<std::string> pane_error =
      pane.error.empty() ? std::nullopt : std::optional<std::string>(pane.error);
  if (error_chip_step(app.ui->error_chip, pane_error, ui_time)) {
    const auto out = show_error_chip(app.ui->error_chip);
    auto fx = apply_error_chip_outcome(app.ui->error_chip, out, ui_time);
    if (fx.copy) {
      host.copy_text(std::move(*fx.copy));
      push_toast(app.toasts, "Error copied", ToastKind::Success, now);
    }
  }
  std::optional<std::string> newer;
  if (const auto* n = std::get_if<release_status::Newer>(&app.release_check)) newer = n->tag;
  if (show_update_area(newer, !app.feeds.rules.recent_alerts.empty(), accent, app.ui->update_chip_dismissed))
    host.open_address(std::string(kLatestReleasePage));
  paint_launch_sweep(ui_time, accent, ui_animations_off());
}

void drawer_strip_phase(App& app, ImU32 accent, ActionHost& host) {
  // Streamer mode shows the map alone.
  if (app.ui->streamer_mode) return;
  bool& alerts_tab = overlay_on(app.overlays, OverlayKind::AlertPanel);
  DrawerStripInput in;
  in.panel_open = app.ui->panel_open;
  in.alerts_tab = alerts_tab;
  in.basemap_open = app.ui->basemap_open;
  in.accent = accent;
  std::tie(in.alerts_in_view, in.highest_level) = highest_alert_level_in_view(app);
  in.mute = app.settings.mute_alerts;
  const UiRect r = ui_content_rect();
  ImGui::SetNextWindowPos(ImVec2(r.max_x - 70, r.min_y + 44), ImGuiCond_Always, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(0, 0, 0, 0));
  DrawerStripOutcome out;
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoFocusOnAppearing;
  if (ImGui::Begin("##drawer_strip", nullptr, flags)) {
    note_window("##drawer_strip");
    out = show_drawer_strip(in);
  }
  ImGui::End();
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar();
  if (out.alerts_rect) app.ui->tour.anchors[3] = out.alerts_rect;
  const auto flags_after =
      apply_drawer_strip_clicks({app.ui->panel_open, alerts_tab, app.ui->basemap_open}, out);
  app.ui->panel_open = flags_after.panel_open;
  alerts_tab = flags_after.alerts_tab;
  app.ui->basemap_open = flags_after.basemap_open;
  if (out.share) run_palette_action(app, palette_action::CopyViewLink{}, host);
  if (out.toggle_mute) app.settings.mute_alerts = !app.settings.mute_alerts;
}

void notices_phase(App& app, Instant now, ImU32 accent, bool dark) {
  const auto wall = app.frame_times.wall;
  auto& banners = app.feeds.rules.recent_alerts;
  expire_banners(banners, wall);
  show_warning_banners(banners, wall);
  expire_toasts(app.toasts, now);
  dismiss_toast(app.toasts, show_toasts(app.toasts, now, accent, dark));
}

}  // namespace gustline
