#pragma once
// The hand-off file of deep links: a later start leaves its link there
// (app/main/instance) and the running window picks it up (app/state/deep_links).
// It sits below both so neither includes the other.

#include <filesystem>
#include <functional>
#include <optional>

namespace gustline {

// The cache folder joined with "goto.txt"; none when the folder has no name.
std::optional<std::filesystem::path> goto_link_path();

// A link was left in the file (the hand-off's listener says so from its own
// thread): the mark is set and the frame's wake, when one is set, is called
// at once, so the frame takes the link now rather than on some later frame.
void note_link_handed();
// The frame's side: true once after each note (the mark cleared).
bool take_link_handed();
// What wakes the frame (the window's repaint hook); none to stop.
void set_link_wake(std::function<void()> wake);

}  // namespace gustline
