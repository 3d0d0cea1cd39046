/*
 * Turns application state into what the settings window shows, and finds what its pages changed.
 * While the window is open, settings_window_inputs gathers the settings, the cloud session's view,
 * the time, the palette folder with its errors and the command catalogue. After the draw,
 * settings_edit_between compares the settings from before with the working copy and answers with
 * the changed keys, or nothing. The remaining functions are small pure rules for themes, number
 * ranges and texts.
 */
#include "app/ui/settings_window/settings_window_view.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/platform/folders.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/sync/session.hpp"
#include "app/ui/catalogue/command_registry.hpp"
#include "app/ui/ui_state.hpp"
#include "base/ascii.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {
namespace {

// theme_look picks a row by the numeric value of UiTheme, so the rows must stay in that enum's
// order; a swap would give a theme another's name and colours.
constexpr std::array<ThemeLook, kThemeLookCount> kSettingsThemeLooks = {{
    {"Dark", {20, 22, 27}, {77, 163, 255}},
    {"Light", {246, 247, 249}, {77, 163, 255}},
    {"System", {20, 22, 27}, {77, 163, 255}},
    {"Synthwave", {27, 19, 56}, {255, 61, 158}},
    {"Aurora", {15, 26, 41}, {61, 255, 176}},
    {"High contrast", {0, 0, 0}, {255, 230, 0}},
    {"OLED black", {0, 0, 0}, {77, 163, 255}},
}};

}  // namespace

// One label per SettingsPage value, in the enum's order; a new page needs its label at the same
// position and a higher kSettingsPageCount.
const std::array<std::string_view, kSettingsPageCount> kSettingsPageLabels = {
    "General", "Palettes", "Units", "Basemaps", "Alerts", "Hotkeys", "Sync", "Storage"};

ThemeLook theme_look(UiTheme theme) {
  // A theme value of 7 or more takes the last row instead of reading past the table.
  return kSettingsThemeLooks[std::min<std::size_t>(static_cast<std::size_t>(theme), kThemeLookCount - 1)];
}

Rgb accent_in_effect(const Settings& s) {
  return s.accent ? *s.accent : theme_look(s.theme).accent;
}

std::string default_site_text(std::string_view typed) {
  return base::ascii_uppercase(typed);
}

bool unknown_site_warning(std::string_view site) {
  return !site.empty() && dezova::find_radar_site(site) == nullptr;
}

float clamp_ui_scale(float scale) {
  // std::clamp would hand a NaN straight back, since every comparison with it is false, so
  // non-finite scales become 1.0 first.
  if (!std::isfinite(scale)) return 1.0f;
  return std::clamp(scale, 0.7f, 1.6f);
}

std::uint64_t clamp_poll_interval(std::uint64_t secs) {
  // 5 becomes 10 and 3600 becomes 600.
  return std::clamp<std::uint64_t>(secs, 10, 600);
}

std::string workspace_pane_text(std::size_t panes) {
  return std::to_string(panes) + " pane" + (panes == 1 ? "" : "s");
}

SyncStatusView sync_status_view(const CloudSession& session) {
  SyncStatusView v;
  v.status = session.status;
  if (session.pending_sign_in) v.pending_link = session.pending_sign_in->auth_url;
  v.last_sync = session.sync_state.last_sync;
  v.signed_in = session.tokens.has_value();
  // One line per confirmation, in the session's order, so an index into the view's lines is also
  // an index into pending_confirmations.
  for (const auto& p : session.pending_confirmations) {
    std::string line = p.key;
    // A key "k" with items "a" and "b" reads "k: a; b"; without items the line is the bare key.
    for (std::size_t i = 0; i < p.items.size(); ++i) line += (i == 0 ? ": " : "; ") + p.items[i];
    v.pending_changes.push_back(std::move(line));
  }
  return v;
}

std::optional<SettingsEdit> settings_edit_between(const Settings& before, Settings after) {
  SettingsEdit edit;
  std::size_t i = 0;
// The counter advances for unchanged keys too, so each number pushed is the key's position in the
// table: if just the first and third differ, the edit holds 0 and 2.
#define GUSTLINE_SETTINGS_EDITED(key, type, def, family, word, local) \
  if (!(before.key == after.key)) edit.keys.push_back(i);             \
  ++i;
  GUSTLINE_SETTINGS_FIELDS(GUSTLINE_SETTINGS_EDITED)
#undef GUSTLINE_SETTINGS_EDITED
  if (edit.keys.empty()) return std::nullopt;
  edit.values = std::move(after);
  return edit;
}

std::optional<SettingsWindowInputs> settings_window_inputs(AppUi& ui, const AppMapState& map,
                                                           const AppSettings& settings,
                                                           const AppServices& services) {
  // Tested first, so a shut window costs no session view and no catalogue build.
  if (!ui.ui->settings_window->open) return std::nullopt;
  SettingsWindowInputs in;
  // Borrowed, not copied: the AppSettings passed in must outlive the returned inputs.
  in.settings = &settings.settings;
  in.sync = sync_status_view(services.cloud);
  in.now_unix = std::chrono::floor<std::chrono::seconds>(ui.frame_times.wall).time_since_epoch().count();
  in.palettes = PalettesPageInput{colortables_dir(), map.color_tables->errors};
  in.catalogue = build_command_registry(ui, map, settings);
  return in;
}

}  // namespace gustline
