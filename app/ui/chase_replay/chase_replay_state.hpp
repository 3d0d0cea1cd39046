#pragma once
// The "Chase Replay" window's own state: the drive it plays (a GPX file
// opened, or the session's chase log taken when there is none) and where it
// stands.

#include <cstddef>
#include <string>

#include "app/settings/enums.hpp"
#include "app/share/gpx.hpp"

namespace gustline {

struct ChaseReplayState {
  bool open = false;
  ChaseTrack track;
  std::string label;
  std::size_t cursor = 0;
  bool playing = false;
  // Track seconds per second of playback, the UI clock at the last playing
  // frame, and the track time gone by since the point the replay stands on.
  double speed = 60.0;
  double clock = 0.0;
  double carry = 0.0;
};

// The open flag of `WindowKind::ChaseReplay` (none for another kind): every
// way that opens a window by its kind sets it.
inline bool* window_flag(ChaseReplayState& s, WindowKind kind) {
  return kind == WindowKind::ChaseReplay ? &s.open : nullptr;
}

}  // namespace gustline
