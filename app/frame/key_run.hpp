#pragma once
// The key bindings carried out on the record during the frame.

#include <vector>

#include "app/actions/action_host.hpp"
#include "app/actions/key_actions.hpp"

struct ImGuiIO;

namespace gustline {

struct App;

// `typing_key`: the press types a character (a letter, no Ctrl or Alt), so
// what it opens does not give its text field the keys.
void handle_frame_shortcuts(App& app, const BindingAction& action, ActionHost& host, bool typing_key = false);

// Gathers the presses, matches the bindings and performs their actions in
// press order; returns the presses no binding took.
std::vector<KeyPress> run_key_bindings(App& app, const ImGuiIO& io, std::span<const KeyEvent> keys,
                                       ActionHost& host);

}  // namespace gustline
