#pragma once
// Every window, table and card worked from the keyboard: the toolkit's own
// navigation (arrows move the focus, drawn in the theme's highlight colour;
// Tab steps through the fields; Space presses what has the focus), with
// Enter pressing it too, as users expect of a focused button.

struct ImGuiIO;

namespace gustline {

void enable_keyboard_navigation(ImGuiIO& io);

// Before each frame's start, after the backend's own input: Enter held is
// the toolkit's activate input while navigation is on. The toolkit of this
// version reads Enter only as a text field's input key.
void feed_navigation_keys(ImGuiIO& io);

// Whether keyboard navigation is under way in a window (a focus frame is
// shown): then the arrows, Tab, Space and Enter are the window's, not the
// map's shortcuts.
bool keyboard_navigating(const ImGuiIO& io);

}  // namespace gustline
