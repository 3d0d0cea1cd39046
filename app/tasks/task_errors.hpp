#pragma once
// Background failures on their way to the user: a task that fails logs a
// warning under gustline::app and queues (task name, error) in one
// process-wide list, which the frame empties every frame and turns into one
// toast per task name. `spawn_task` is how the frame starts work so that a
// task that fails, or throws, always ends up here.

#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "base/runtime.hpp"

namespace gustline {

struct TaskError {
  std::string_view what;  // the task's name, a literal of its call site
  std::string error;
};

// Logs "<what>: <error>" at level warn and queues the failure.
void log_task_failure(std::string_view what, std::string error);

// Queues the failure without a log line, for callers that log their own.
void queue_task_failure(std::string_view what, std::string error);

// Takes every queued failure, oldest first, leaving the list empty.
std::vector<TaskError> take_task_errors();

// The text of a caught exception, for the list.
std::string exception_text(const std::exception_ptr& e);

// Runs `job` on the runtime's blocking pool and forgets it. A job that
// returns a failed Result, or throws, is reported under `what`.
template <class F>
void spawn_task(base::Runtime& runtime, std::string_view what, F&& job) {
  (void)runtime.spawn_blocking([what, job = std::forward<F>(job)]() mutable {
    try {
      if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
        job();
      } else {
        auto r = job();
        if (!r) log_task_failure(what, std::move(r.error()));
      }
    } catch (...) {
      log_task_failure(what, exception_text(std::current_exception()));
    }
  });
}

}  // namespace gustline
