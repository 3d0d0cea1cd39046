#pragma once
// The Hotkeys page: every key binding of the user, filtered by name, each
// rebound by a click on its shortcut and a key press, and "Reset to
// defaults". The capture is a plain step over the frame's key presses; while
// one is pending the frame's key matcher rests, so the key that completes
// it only rebinds.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/actions/key_actions.hpp"
#include "app/settings/records.hpp"
#include "app/settings/settings.hpp"
#include "app/state/command_entry.hpp"
#include "app/ui/settings_window/settings_window_state.hpp"

namespace gustline {

// "SetMoment(Velocity, false)", "SetPanes(2)", "Reload".
std::string format_palette_action_debug(const PaletteAction& action);
// A built-in action's fixed name, a palette action's first catalogue title,
// else its debug form.
std::string binding_action_label(std::span<const CommandEntry> catalogue, const BindingAction& action);

// The shortcut a press makes, with Ctrl as the command modifier (the one
// the matcher reads for either flag).
KeyboardShortcut captured_shortcut(const KeyPress& press);
// Whether two shortcuts are the same keys to the matcher (Ctrl and the
// command modifier are one key here).
bool same_key_shortcut(const KeyboardShortcut& a, const KeyboardShortcut& b);

struct BindingRow {
  std::size_t index = 0;  // into the bindings
  std::string name;
  bool operator==(const BindingRow&) const = default;
};
// The bindings whose names pass the filter, in binding order.
std::vector<BindingRow> binding_rows(std::span<const Binding> bindings, std::string_view filter,
                                     std::span<const CommandEntry> catalogue);

// One frame of a pending capture: the first press that is not Escape binds
// the captured action (taking the key from any other action, named in the
// conflict note); Escape or a finished click ends the capture unbound.
// Only presses of a key count: a modifier held alone is no press.
void binding_capture_step(std::vector<Binding>& keybinds, SettingsWindowState& state,
                          std::span<const KeyPress> presses, bool clicked, std::span<const CommandEntry> catalogue);

// "Filter", its field and "Reset to defaults".
void show_binding_header(SettingsWindowState& state, Settings& s);

// The page; the key presses and clicks are the toolkit's of this frame.
void show_hotkeys_page(SettingsWindowState& state, Settings& s, std::span<const CommandEntry> catalogue,
                       std::span<const KeyEvent> keys);

}  // namespace gustline
