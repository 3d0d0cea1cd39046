#pragma once
// The "Settings" page of the drawer: a strip of eight page tabs and the
// page chosen. The pages edit a working copy of the settings; the window
// answers what changed as an edit, which the apply step writes, with its
// other requests (set up again, take the tour, the account action…). The
// General and Units pages are here.

#include <imgui.h>

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "app/actions/key_actions.hpp"
#include "app/settings/settings.hpp"
#include "app/state/command_entry.hpp"
#include "app/ui/widgets/window_stacks.hpp"
#include "app/ui/settings_window/settings_window_state.hpp"
#include "app/ui/settings_window/palettes_page.hpp"
#include "app/ui/settings_window/settings_window_view.hpp"

namespace gustline {

inline constexpr const char* kSettingsTitle = "Settings";
inline constexpr float kSettingsWidth = 380;

// The tab strip: true when a tab was clicked (the page changes at once).
bool show_settings_tabs(SettingsWindowState& state);
void show_appearance_grid(Settings& s);
void show_getting_started_row(bool& setup_again_requested, bool& tour_requested);
// "Anthropic key:" and its masked field, the service's key prefix as hint.
void show_language_model_key_field(std::string& anthropic_key);
void show_units_grid(Settings& s);
void show_general_page(SettingsWindowState& state, Settings& s);
void show_units_page(Settings& s);
// The window's body: tabs, a separator and the page chosen, drawn from
// `current`, which it leaves alone; what the pages changed comes back as the
// outcome's edit, with what the frame is to do after it (the Sync page's
// account action, a link, a pending change). `catalogue` names the Hotkeys
// page's palette actions.
SettingsWindowOutcome show_settings_window(SettingsWindowState& state, const Settings& current,
                                           const SyncStatusView& sync = {}, std::int64_t now_unix = 0,
                                           const PalettesPageInput& palettes = {},
                                           std::span<const CommandEntry> catalogue = {},
                                           std::span<const KeyEvent> keys = {});

// The window in the side drawer while it has its inputs (it is open); the
// voice the window's work found this frame joins what it answered. A shut
// window ends a key capture, and the General page's two buttons, the
// window's own flags, are answered even in a frame it did not draw (none:
// nothing to apply).
std::optional<SettingsWindowOutcome> draw_settings_window(SettingsWindowState& state, DrawerState& drawer,
                                                          const std::optional<SettingsWindowInputs>& in,
                                                          std::span<const KeyEvent> keys,
                                                          std::optional<std::filesystem::path> found_voice);

}  // namespace gustline
