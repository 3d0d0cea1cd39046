#pragma once
// Key bindings: the default table, the frame's key presses as a list, the
// match of bindings over it (a pure function that removes what matched, since
// the UI toolkit cannot consume a key) and the binding actions.

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/actions/action_host.hpp"
#include "app/settings/records.hpp"
#include "app/settings/settings.hpp"

struct ImGuiIO;

namespace gustline {

// One key pressed in the frame with the modifiers held.
struct KeyPress {
  LogicalKey key = LogicalKey::A;
  Modifiers modifiers;
  // Its place among the frame's key events (`FrameInput::keys`), so the
  // characters typed after it can be told apart.
  std::size_t event = 0;
  bool operator==(const KeyPress& o) const { return key == o.key && modifiers == o.modifiers; }
};

// Whether the press is a text field's while one has the keyboard: keys that
// type text or move and edit in it, with the editing chords (Ctrl with A, C,
// V, X, Y, Z, arrows, Home, End, Backspace, Delete). Function keys, Escape and
// the other Ctrl and Alt chords type nothing and stay shortcuts. PageUp and
// PageDown are a multi-line field's only: a one-line field has no page.
bool press_belongs_to_text_field(const KeyPress& press, bool multiline = false);

// The text field with the keyboard is a multi-line one.
bool text_field_is_multiline();

// The 25 bindings used while the settings hold none.
std::vector<Binding> default_keyboard_shortcuts();

// The settings' bindings, or the defaults when the list is empty.
std::vector<Binding> active_key_bindings(const Settings& settings);

// The actions of the bindings each press matches, in press order (a key
// pressed twice acts twice); every press a binding matched is removed from
// the list.
std::vector<BindingAction> take_bound_actions(std::span<const Binding> bindings,
                                              std::vector<KeyPress>& presses);

// A key press or a typed character as the window system reported it. The
// toolkit sees only whether a key is down when its frame starts, so a press
// and release between two frames, or two presses, would be lost: the window's
// callbacks queue every press here, in arrival order, and each frame takes
// the queue whole.
struct KeyEvent {
  int slot = -1;            // the backend's key slot (a GLFW key code); -1: a character
  unsigned character = 0;   // the typed character when `slot` is -1
  Modifiers modifiers;      // held when it was pressed
  bool operator==(const KeyEvent&) const = default;
};
// The queue belongs to whoever owns the window's events (the shell, or a
// test's harness), and the frame is handed its share (`FrameInput::keys`).
struct KeyQueue {
  std::vector<KeyEvent> queued;  // since the frame began
  std::vector<KeyEvent> frame;   // the frame's share
  void press(int slot, const Modifiers& held) { queued.push_back({slot, 0, held}); }
  void typed(unsigned character, const Modifiers& held) { queued.push_back({-1, character, held}); }
  // Once a frame, before the toolkit's frame starts: what was queued becomes
  // this frame's events (the previous frame's are dropped).
  void begin_frame() { frame = std::exchange(queued, {}); }
};

// A text field (a number field being typed into included) has the keyboard
// in this frame or had it when the frame started.
bool text_field_has_keyboard(const ImGuiIO& io);

// This frame's presses in press order as logical keys (named keys through the
// backend's key map, digits, letters and F-keys by their GLFW codes), with
// '?' taken from the typed characters since it needs Shift on most layouts.
// While a text field has the keyboard only the presses that are not its.
std::vector<KeyPress> gather_key_presses(const ImGuiIO& io, std::span<const KeyEvent> events);

// What was typed among `events` from event `from` on for a field that has
// not taken the keyboard yet: the characters' text up to the first Enter
// (with no Ctrl, Alt or command key), and whether that Enter came. What is
// typed after it is not held: the Enter runs what the field holds by then.
struct TypedAhead {
  std::string text;
  bool enter = false;
};
TypedAhead typed_ahead_from(const ImGuiIO& io, std::span<const KeyEvent> events, std::size_t from);

}  // namespace gustline
