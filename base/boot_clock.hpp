#pragma once
// The clock that also runs while the machine is suspended.

#include <chrono>
#include <optional>

namespace base {

// Time since the machine started on the clock that also runs while it is
// suspended (CLOCK_BOOTTIME), unlike the steady clock (CLOCK_MONOTONIC on
// Linux), which stands still then: read together, the two tell a sleep from
// a slow stretch. None where the system has no such clock.
std::optional<std::chrono::nanoseconds> boot_clock_now();

}  // namespace base
