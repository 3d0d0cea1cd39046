#pragma once
// What the settings window shows and what its pages changed, without a
// window: the theme looks, the numbers held to their fields' ranges, the
// Sync page's view of the cloud session, and the edit between the settings
// the window was drawn from and its working copy after the draw.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/settings/settings.hpp"
#include "app/state/app_parts.hpp"
#include "app/state/command_entry.hpp"
#include "app/ui/settings_window/palettes_page.hpp"
#include "app/ui/settings_window/settings_window_state.hpp"

namespace gustline {

struct CloudSession;

extern const std::array<std::string_view, kSettingsPageCount> kSettingsPageLabels;

// A theme's display name, preview swatch background and default accent.
struct ThemeLook {
  std::string_view name;
  Rgb swatch;
  Rgb accent;
};
inline constexpr std::size_t kThemeLookCount = 7;
ThemeLook theme_look(UiTheme theme);
// The accent in effect: the custom one when set, else the theme's.
Rgb accent_in_effect(const Settings& s);

// "ktlx" -> "KTLX": a to z in capitals, every other byte as typed.
std::string default_site_text(std::string_view typed);
// Whether the General page warns of an id no radar table knows.
bool unknown_site_warning(std::string_view default_site);
// The settings' numbers held to the ranges their fields offer (also where
// they are read: a typed 0.01 must not shrink the UI to nothing).
float clamp_ui_scale(float scale);
std::uint64_t clamp_poll_interval(std::uint64_t secs);
// "1 pane", "3 panes".
std::string workspace_pane_text(std::size_t panes);

// The Sync page's view of the record's cloud session.
SyncStatusView sync_status_view(const CloudSession& session);

// The keys whose values differ between `before` and `after` (none: no
// edit), with `after` as the edit's values. A float key holding NaN counts
// as changed, and writing it back changes nothing.
std::optional<SettingsEdit> settings_edit_between(const Settings& before, Settings after);

// What the window is drawn from besides its own state: the settings, the
// Sync page's status, the frame's wall time in Unix seconds, the colour-table
// folder with the tables' read errors, and the catalogue (the Hotkeys page
// names palette actions by it). None while the window is shut.
struct SettingsWindowInputs {
  const Settings* settings = nullptr;
  SyncStatusView sync;
  std::int64_t now_unix = 0;
  PalettesPageInput palettes;
  CommandCatalogue catalogue;
};
std::optional<SettingsWindowInputs> settings_window_inputs(AppUi& ui, const AppMapState& map,
                                                           const AppSettings& settings,
                                                           const AppServices& services);

}  // namespace gustline
