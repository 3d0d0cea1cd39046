#pragma once
// The one writer of the record for the time controls: the scrubber's buttons
// and seeks on the active pane (its area kept off the map's pointer and
// handed to the tour), the loop settings on the pane and the live loop's
// length, and the GOES bar's pick. The capture rows' click is the frame's to
// start.

#include "app/ui/time_controls/time_controls_body.hpp"

namespace gustline {

struct AppMapState;
struct AppSettings;
struct AppUi;

void apply_time_controls_outcome(AppMapState& map, AppSettings& settings, AppUi& ui,
                                 const TimeControlsOutcome& outcome);

}  // namespace gustline
