/*
 * Hands failures from background work to whoever drains the list. Any thread may append; the mutex
 * guards just the list, and the log line is written before the lock is taken, so a slow log holds
 * up no other thread.
 */
#include "app/tasks/task_errors.hpp"

#include <mutex>

#include "base/exception_words.hpp"
#include "base/log.hpp"
#include "base/process_wide.hpp"

namespace gustline {
namespace {

struct ErrorList {
  std::mutex mutex;
  std::vector<TaskError> entries;
};

}  // namespace

void log_task_failure(std::string_view what, std::string error) {
  base::log_warn("gustline::app", "{}: {}", what, error);
  queue_task_failure(what, std::move(error));
}

void queue_task_failure(std::string_view what, std::string error) {
  auto& list = base::process_wide<ErrorList>();
  std::lock_guard lock(list.mutex);
  list.entries.push_back({what, std::move(error)});
}

std::vector<TaskError> take_task_errors() {
  auto& list = base::process_wide<ErrorList>();
  std::vector<TaskError> taken;
  std::lock_guard lock(list.mutex);
  // The swap leaves the shared list empty and holds the lock only briefly, without copying a
  // string.
  taken.swap(list.entries);
  return taken;
}

std::string exception_text(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return base::exception_words(x);
  } catch (...) {
    return "unknown failure";
  }
}

}  // namespace gustline
