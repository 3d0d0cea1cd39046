#pragma once
// The one writer of the record for the Chase Replay: the track loaded (a GPX
// file asked for, or the session's log), playback started, stopped, seeked
// and sped up, the replay played on by the clock, and the active pane moved
// to the point it stands on.

#include "app/ui/chase_replay/chase_replay_body.hpp"
#include "app/ui/chase_replay/chase_replay_state.hpp"

namespace gustline {

struct AppMapState;
struct AppServices;

// A frame the window was drawn in; whether the replay plays on (the next
// frame soon).
bool apply_chase_replay_outcome(ChaseReplayState& replay, AppMapState& map, AppServices& services,
                                const ChaseReplayOutcome& outcome, double ui_time);

}  // namespace gustline
