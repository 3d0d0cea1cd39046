#pragma once
// The "Settings" page of the drawer: a strip of eight page tabs and the
// page chosen, every control editing the live settings. The General and
// Units pages are here; the frame acts on the window's requests (set up
// again, take the tour) after it is drawn.

#include <imgui.h>

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "app/settings/settings.hpp"
#include "app/state/command_entry.hpp"
#include "app/ui/settings_window/settings_window_state.hpp"
#include "app/ui/settings_window/palettes_page.hpp"

namespace gustline {

inline constexpr const char* kSettingsTitle = "Settings";
inline constexpr float kSettingsWidth = 380;

extern const std::array<std::string_view, kSettingsPageCount> kSettingsPageLabels;

// A theme's display name, preview swatch background and default accent.
struct ThemeLook {
  std::string_view name;
  Rgb swatch;
  Rgb accent;
};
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

// The tab strip: true when a tab was clicked (the page changes at once).
bool show_settings_tabs(SettingsWindowState& state);
void show_appearance_grid(Settings& s);
void show_getting_started_row(bool& setup_again_requested, bool& tour_requested);
// "Anthropic key:" and its masked field, the service's key prefix as hint.
void show_language_model_key_field(std::string& anthropic_key);
void show_units_grid(Settings& s);
void show_general_page(SettingsWindowState& state, Settings& s);
void show_units_page(Settings& s);
// The window's body: tabs, a separator and the page chosen; what the frame
// is to do after it (the Sync page's account action, a link, a pending change).
// `catalogue` names the Hotkeys page's palette actions.
SettingsWindowOutcome show_settings_window(SettingsWindowState& state, Settings& s, const SyncStatusView& sync = {},
                                           std::int64_t now_unix = 0, const PalettesPageInput& palettes = {},
                                           std::span<const CommandEntry> catalogue = {});

}  // namespace gustline
