#pragma once
// Independent jobs of a batch run side by side, their values taken in the
// batch's order: the volumes of a loop or a day, each of which spends part of
// its time where one job alone leaves cores idle (a download, the serial
// assembly after a parallel decode), so the next ones fill them.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

namespace base {

// Runs job(i) for every i in [0, n) on up to `width` threads of its own (at
// least one) and hands each value to each(i, value) on the calling thread in
// index order, as soon as it and every one before it are done; values never
// wait longer than that. A job that throws ends the call with its exception
// once the running jobs are done; the values not handed over by then are
// dropped. No more than `width` values are made or held ahead of the one the
// caller waits for. Threads of its own, not a pool's: a pool task calling
// this cannot wait for ever behind other tasks doing the same. With no thread
// to be had the jobs run on the calling thread, one by one.
template <class Job, class Each>
void for_each_side_by_side(std::size_t n, std::size_t width, Job job, Each each) {
  using T = std::invoke_result_t<Job&, std::size_t>;
  std::vector<std::optional<T>> values(n);
  std::exception_ptr failed;
  std::mutex mutex;
  std::condition_variable ready;
  std::condition_variable room;
  std::size_t next = 0, handed = 0;
  bool stop = false;
  const std::size_t wanted = std::min(n, std::max<std::size_t>(width, 1));
  const auto work = [&] {
    for (;;) {
      std::size_t i = 0;
      {
        // A stalled job does not let the others fill memory with a whole batch.
        std::unique_lock lock(mutex);
        room.wait(lock, [&] { return stop || next >= n || next < handed + wanted; });
        if (stop || next >= n) return;
        i = next++;
      }
      try {
        T value = job(i);
        std::lock_guard lock(mutex);
        values[i].emplace(std::move(value));
      } catch (...) {
        std::lock_guard lock(mutex);
        if (!failed) failed = std::current_exception();
        stop = true;
      }
      ready.notify_all();
    }
  };
  std::vector<std::jthread> threads;
  for (std::size_t t = 0; t < wanted; ++t) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  std::exception_ptr from_each;
  for (std::size_t i = 0; i < n && !from_each; ++i) {
    if (threads.empty()) {
      each(i, job(i));  // no thread to be had: one by one, here
      continue;
    }
    std::unique_lock lock(mutex);
    ready.wait(lock, [&] { return values[i].has_value() || failed; });
    if (!values[i]) break;
    T value = std::move(*values[i]);
    values[i].reset();
    ++handed;
    lock.unlock();
    room.notify_all();
    try {
      each(i, std::move(value));
    } catch (...) {
      from_each = std::current_exception();
      std::lock_guard stop_lock(mutex);
      stop = true;
    }
  }
  {
    std::lock_guard lock(mutex);
    stop = true;
  }
  room.notify_all();
  threads.clear();  // joins
  if (from_each) std::rethrow_exception(from_each);
  if (failed) std::rethrow_exception(failed);
}

}  // namespace base
