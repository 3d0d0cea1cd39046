#pragma once
// The Chase Replay window's content: where the track comes from ("Open
// GPX…", "This session"), its summary, the play button and position slider,
// the speed row and the time and notes of the point the replay stands on. It
// answers with what the user did; the apply step loads, plays and moves the
// map.

#include <cstddef>
#include <optional>

#include "app/ui/chase_replay/chase_replay_view.hpp"

namespace gustline {

inline constexpr const char* kChaseReplayTitle = "Chase Replay";

struct ChaseReplayOutcome {
  bool open_gpx = false;
  bool load_session = false;
  bool toggle_play = false;
  std::optional<std::size_t> position{};  // the slider moved
  std::optional<double> speed{};
  friend bool operator==(const ChaseReplayOutcome&, const ChaseReplayOutcome&) = default;
};

ChaseReplayOutcome show_chase_replay_body(const ChaseReplayView& view);

inline constexpr float kChaseReplayWidth = 380;
// The Chase Replay window at the drawer's edge while `open`; none while shut
// or collapsed. Its close writes `open`.
std::optional<ChaseReplayOutcome> draw_chase_replay_window(const ChaseReplayView& view, bool& open);

}  // namespace gustline
