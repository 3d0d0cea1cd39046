#pragma once
// The mini loop's window: a small undecorated window whose title bar (drag
// it to move the window) names the site, moment and scan time, with a close
// button, over the pane drawn in the rest. The pane is the map's own drawing,
// handed in by the frame, so the body stays ImGui only.

#include <functional>

#include "app/pane/camera.hpp"
#include "app/ui/mini_loop/mini_loop_view.hpp"

namespace gustline {

inline constexpr const char* kMiniLoopWindow = "Gustline — mini loop###mini-loop";
inline constexpr float kMiniLoopTitleHeight = 18.0f;

struct MiniLoopOutcome {
  bool closed = false;  // the close button: the switch off, the playback reset
};

// `pane` draws the map into the rectangle under the title bar.
MiniLoopOutcome draw_mini_loop_body(const MiniLoopView& view, const std::function<void(const PaneRect&)>& pane);

}  // namespace gustline
