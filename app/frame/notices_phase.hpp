#pragma once
// The frame's phases for the drawer pages of its own (About, Help), the
// cheat sheet, the first-run guide, the tour, the chips, the banners and the
// toasts, the strip and the caption card: each draws its body and applies
// what the body answered on the record.

#include <imgui.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/actions/action_host.hpp"
#include "app/actions/key_actions.hpp"
#include "app/state/app.hpp"
#include "app/ui/help/shortcut_rows.hpp"
#include "app/ui/settings_window/settings_window_state.hpp"

namespace gustline {

// The accent of the look in use: the user's `accent`, else the theme's.
ImU32 ui_accent_colour(const App& app, bool os_dark);

// The motion switches from the settings, at the start of the frame.
void motion_phase(const App& app);
// "About Gustline" in the drawer while `about_open`.
void about_phase(App& app, ImU32 accent, ActionHost& host);
// The cheat sheet's overlay while open; true when it was drawn.
bool cheat_sheet_phase(App& app, double ui_time, ImU32 accent, bool dark);
// After the key bindings: the sheet closes on a click, Escape or a '?' the
// bindings left over (the '?' that opened it was theirs).
void cheat_sheet_close_step(App& app, bool drawn, std::span<const KeyPress> leftover, const ImGuiIO& io);
// The welcome window while open, a GPS fix, the choice and the finish.
void first_run_phase(App& app, Instant now);
// After position sharing: the cloud session's sign-in completion, the
// tasks' messages and the periodic sync.
void cloud_intake_phase(App& app);
// "Settings" in the drawer while open, after the window's work of the
// frame (measuring, listing, the voice check) was started or taken in; it
// writes only the window's own state and answers what the user did (none:
// nothing to apply). `apply_settings_window_outcome` carries it out.
std::optional<SettingsWindowOutcome> settings_window_phase(App& app);
// The Help page while `help_open`.
void help_phase(App& app, double ui_time);
// The guided tour over the anchors the chrome registered.
void tour_phase(App& app, ImU32 accent, bool dark);
// The error chip, the update chip and the launch sweep.
void chips_phase(App& app, Instant now, double ui_time, ImU32 accent, ActionHost& host);
// The strip of icon buttons at the top right (the tour's fourth anchor).
void drawer_strip_phase(App& app, ImU32 accent, ActionHost& host);
// Warning banners and toasts: expired, drawn, a clicked toast dismissed.
void notices_phase(App& app, Instant now, ImU32 accent, bool dark);

}  // namespace gustline
