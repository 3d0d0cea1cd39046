#pragma once
// The one moment type of the window and its state: the monotonic clock's,
// so a wall-clock jump never expires a toast or fires a poll early.

#include <chrono>

namespace gustline {

using Instant = std::chrono::steady_clock::time_point;

}  // namespace gustline
