#pragma once
// Key bindings: the default table, the frame's key presses as a list, the
// match of bindings over it (a pure function that removes what matched, since
// the UI toolkit cannot consume a key) and the binding actions.

#include <span>
#include <vector>

#include "app/actions/action_host.hpp"
#include "app/settings/records.hpp"
#include "app/settings/settings.hpp"

struct ImGuiIO;

namespace gustline {

struct App;

// One key pressed in the frame with the modifiers held.
struct KeyPress {
  LogicalKey key = LogicalKey::A;
  Modifiers modifiers;
  bool operator==(const KeyPress&) const = default;
};

// The 25 bindings used while the settings hold none.
std::vector<Binding> default_keyboard_shortcuts();

// The settings' bindings, or the defaults when the list is empty.
std::vector<Binding> active_key_bindings(const Settings& settings);

// The actions of the bindings whose shortcut is among `presses`, in binding
// order; every press a binding matched is removed from the list.
std::vector<BindingAction> take_bound_actions(std::span<const Binding> bindings,
                                              std::vector<KeyPress>& presses);

// The keys pressed in this frame (the GLFW backend's key slots), with '?'
// taken from the typed characters since it needs Shift on most layouts.
// Nothing while a text field has the keyboard.
std::vector<KeyPress> gather_key_presses(const ImGuiIO& io);

void handle_frame_shortcuts(App& app, const BindingAction& action, ActionHost& host);

// Gathers the presses, matches the bindings and performs their actions in
// binding order; returns the presses no binding took.
std::vector<KeyPress> run_key_bindings(App& app, const ImGuiIO& io, ActionHost& host);

}  // namespace gustline
