#pragma once
// The frame's satellite lightning polls: while lightning is wanted (the
// lightning display is on, or an enabled alert rule reacts to flash density
// or its jumps), one background poll at a time, at least 20 s apart, merging
// into the application's shared feed.

#include <chrono>

#include "app/state/app.hpp"

namespace gustline {

inline constexpr auto kLightningPollInterval = std::chrono::seconds(20);

bool lightning_wanted(const App& app);

// Starts a poll when lightning is wanted, none is in flight and the last
// start is at least kLightningPollInterval ago. True when it started one.
bool start_lightning_poll(App& app, Instant now);

}  // namespace gustline
