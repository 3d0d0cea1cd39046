#pragma once
// The frame's time windows: the time controls (the scrubber with its
// settings popup and the GOES bar), the Event Library and the Chase Replay.
// The Draw row hands each unit its view and keeps what the user did; the
// Apply row runs each unit's apply, then starts the capture the scrubber's
// settings asked for.

#include <optional>

#include "app/actions/action_host.hpp"
#include "app/ui/event_library/event_library_body.hpp"
#include "app/ui/chase_replay/chase_replay_body.hpp"
#include "app/ui/time_controls/time_controls_body.hpp"

namespace gustline {

struct App;

struct TimeWindowOutcomes {
  TimeControlsOutcome time{};
  std::optional<EventLibraryOutcome> events{};
  std::optional<ChaseReplayOutcome> replay{};  // the Chase Replay window was drawn
};

TimeWindowOutcomes time_windows_phase(App& app);
// Returns whether the replay plays on (the next frame soon).
bool apply_time_window_outcomes(App& app, const TimeWindowOutcomes& outcomes, double ui_time, ActionHost& host);

}  // namespace gustline
