#pragma once
// The pane data step: once a frame for each pane, in pane order, it compares
// what the pane asks for (site, day, frame on screen, live following,
// playback) with what it has, advances the animation, and starts through the
// host whatever is missing. It never blocks; the answers come back on the
// radar-data channel for the intake.

#include <chrono>
#include <cstddef>
#include <optional>

#include "app/actions/action_host.hpp"
#include "app/pane/playback_pace.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

struct App;
struct Pane;

inline constexpr std::size_t kMostPrefetches = 4;
inline constexpr std::chrono::seconds kLiveStreamRestart{60};

// What the step asks of the window: a repaint within this many seconds.
struct PaneDataStep {
  std::optional<double> repaint_within;
};
PaneDataStep start_pane_data_tasks(App& app, std::size_t index, Instant now, ActionHost& host);

// While the 3D view is open: a finished volume build becomes its pending
// upload (true: the view wants a repaint), a failed one forgets what it was
// built for.
bool poll_volume3d_build(App& app);

// The 3D build's answer, then every pane in order; the soonest repaint any
// asked for.
std::optional<double> run_pane_data_step(App& app, Instant now, ActionHost& host);

}  // namespace gustline
