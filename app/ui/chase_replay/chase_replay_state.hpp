#pragma once
// The "Chase Replay" window's own state.

namespace gustline {

struct ChaseReplayState {
  bool open = false;
};

}  // namespace gustline
