#pragma once
// The frame's phases for the drawer pages of its own (About, Help), the
// cheat sheet, the first-run guide, the tour, the chips, the banners and the
// toasts, the strip and the caption card. The units' draws (About, Help, the
// cheat sheet, the first-run guide, the tour, the chips, the banners and
// toasts) write only their own state and answer an outcome, which the frame
// keeps in `GuideOutcomes` (the strip's in `WindowOutcomes`) until the
// unit's apply row.

#include <imgui.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/actions/action_host.hpp"
#include "app/actions/key_actions.hpp"
#include "app/ui/about/about_body.hpp"
#include "app/ui/drawer_strip/drawer_strip_body.hpp"
#include "app/ui/first_run/first_run_body.hpp"
#include "app/ui/help/help_body.hpp"
#include "app/ui/help/shortcut_rows.hpp"
#include "app/ui/notices/notices_body.hpp"
#include "app/ui/settings_window/settings_window_state.hpp"
#include "app/ui/tour/tour_body.hpp"

namespace gustline {

struct App;

// What the guides and notices drawn this frame answered (none: not drawn).
struct GuideOutcomes {
  std::optional<AboutOutcome> about;
  std::optional<HelpHubOutcome> help;
  std::optional<FirstRunOutcome> first_run;
  std::optional<ChipsOutcome> chips;
  std::optional<NoticesOutcome> notices;
  std::optional<TourOutcome> tour;
};

// The accent of the look in use: the user's `accent`, else the theme's.
ImU32 ui_accent_colour(const App& app, bool os_dark);

// The motion switches from the settings, at the start of the frame.
void motion_phase(const App& app);
// "About Gustline" in the drawer while open.
std::optional<AboutOutcome> about_phase(App& app, ImU32 accent);
// The cheat sheet's overlay while open; true when it was drawn.
bool cheat_sheet_phase(App& app, double ui_time, ImU32 accent, bool dark);
// After the key bindings: the sheet closes on a click, Escape or a '?' the
// bindings left over (the '?' that opened it was theirs).
void cheat_sheet_close_step(App& app, bool drawn, std::span<const KeyPress> leftover, const ImGuiIO& io);
// The welcome window while open (its fix is taken before, its answer applied after).
std::optional<FirstRunOutcome> first_run_phase(App& app);
// After position sharing: the cloud session's sign-in completion, the
// tasks' messages and the periodic sync.
void cloud_intake_phase(App& app);
// "Settings" in the drawer while open, after the window's work of the
// frame (measuring, listing, the voice check) was started or taken in; it
// writes only the window's own state and answers what the user did (none:
// nothing to apply). `apply_settings_window_outcome` carries it out.
std::optional<SettingsWindowOutcome> settings_window_phase(App& app, std::span<const KeyEvent> keys);
// The Help page while open.
std::optional<HelpHubOutcome> help_phase(App& app, double ui_time);
// The guided tour over the anchors the chrome registered (not while the
// first-run guide or the cheat sheet shows); the anchors are emptied after.
std::optional<TourOutcome> tour_phase(App& app, ImU32 accent, bool dark);
// The error chip, the update chip and the launch sweep (none in streamer mode).
std::optional<ChipsOutcome> chips_phase(App& app, double ui_time, ImU32 accent);
// The strip of icon buttons at the top right (none in streamer mode).
std::optional<DrawerStripOutcome> drawer_strip_phase(const App& app, ImU32 accent);
// The strip's apply, then its share click handed to the catalogue's "copy
// view link".
void apply_drawer_strip_row(App& app, const DrawerStripOutcome& outcome, ActionHost& host);
// Warning banners and toasts as the record holds them (expired just before).
NoticesOutcome notices_phase(const App& app, Instant now, ImU32 accent, bool dark);

}  // namespace gustline
