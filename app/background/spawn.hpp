#pragma once
// Hands CPU-heavy work to a runtime's blocking pool and forgets it: the job
// delivers its own result (a channel send and a repaint request, as a rule).

#include <exception>
#include <type_traits>
#include <utility>

#include "app/crash/crash_hook.hpp"
#include "base/runtime.hpp"

namespace gustline {

// Returns before the job starts. A job that throws ends there: the crash hook
// records it and the process goes on. Callable from any thread.
template <class F>
requires std::is_invocable_r_v<void, F&>
void spawn_blocking_detached(base::Runtime& runtime, F&& job) {
  // The completion handle is dropped at once; nobody waits for the job.
  (void)runtime.spawn_blocking([job = std::forward<F>(job)]() mutable {
    try {
      job();
    } catch (...) {
      report_caught_panic(std::current_exception());
    }
  });
}

}  // namespace gustline
