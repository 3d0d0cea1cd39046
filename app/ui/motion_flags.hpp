#pragma once
// Whether animations show their final state at once: the user's
// `reduce_motion` setting as the frame last copied it, or the motion governor
// tripped after a run of slow frames (for the rest of the window's life).
// The governor is the current ImGui context's (app/ui/ui_context). UI thread only.

#include <cstdint>

namespace gustline {

struct MotionGovernor {
  bool reduce_motion_flag = false;  // the setting, refreshed every frame
  bool motion_reduced = false;      // tripped; never cleared while the window lives
  std::uint32_t slow_frames = 0;    // consecutive frames slower than 30 per second
};

// The current context's governor; none without a context.
MotionGovernor* motion_governor();

// Either flag set: every animation draws its final state.
bool animations_reduced();

}  // namespace gustline
