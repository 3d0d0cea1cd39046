#pragma once
// The window's own keys, which no binding replaces: Ctrl+Q ends the program
// as the close does (saving first; close-to-tray or not), Ctrl+, opens
// Settings, Ctrl+= (or Ctrl++) and Ctrl+- step the UI scale by 0.1 within
// its range and Ctrl+0 puts it back to its default, at which the UI follows
// the monitor's content scale; Space plays and pauses the active pane's
// loop, as the time strip's Play button does. They act on the presses the
// bindings left and take them away.

#include <vector>

#include "app/actions/action_host.hpp"
#include "app/actions/key_actions.hpp"
#include "app/ui/chrome/window_requests.hpp"

namespace gustline {

struct App;

inline constexpr float kUiScaleKeyStep = 0.1f;

void window_keys_step(App& app, std::vector<KeyPress>& presses, WindowRequests& requests, ActionHost& host);

}  // namespace gustline
