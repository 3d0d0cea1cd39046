/*
 * Polls a condition against a steady-clock deadline, so wall clock changes cannot stretch or
 * shorten the wait.
 */
#include "test-support/wait.hpp"

#include <thread>

namespace test_support {

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit,
                std::chrono::milliseconds poll) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // Catches a condition that came true since the loop's check.
    if (std::chrono::steady_clock::now() >= until) return done();
    std::this_thread::sleep_for(poll);
  }
  return true;
}

}  // namespace test_support
