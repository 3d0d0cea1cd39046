#pragma once
// Waiting on a condition instead of a fixed sleep: tests of the real program
// (a window under xvfb-run, a child process) poll what it does until it holds,
// with a limit generous enough for a loaded two-core machine.

#include <chrono>
#include <functional>

namespace test_support {

// Polls `done` every `poll` until it holds or `limit` has passed; true when
// it held (it is asked once more at the limit).
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit,
                std::chrono::milliseconds poll = std::chrono::milliseconds(50));

}  // namespace test_support
