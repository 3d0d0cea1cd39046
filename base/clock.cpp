/*
 * Supplies the program's time from two interchangeable clocks, one following system time plus an
 * offset, the other moved by hand, and holds the process-wide instance. In the virtual clock one
 * mutex guards the time and the sleeper records, and one condition variable carries both kinds of
 * news: time moved, and sleepers came or went.
 */
#include "base/clock.hpp"
#include "base/boot_clock.hpp"

#include <date/date.h>
#include <time.h>

#include <algorithm>
#include <sstream>

#include <fmt/core.h>

namespace base {

std::optional<std::chrono::nanoseconds> boot_clock_now() {
#ifdef CLOCK_BOOTTIME
  timespec ts{};
  if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) return std::nullopt;
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
#else
  return std::nullopt;
#endif
}

SysTime SystemClock::now() const {
  return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now()) + offset_;
}

bool SystemClock::sleep_until(SysTime deadline, std::stop_token stop) {
  std::unique_lock lock(mutex_);
  // Undoes the shift of now(): with an offset of +1 h, a deadline of 13:00 is reached when the
  // system clock reads 12:00.
  const auto wall = deadline - offset_;
  // The predicate never turns true on its own: we only wake for stop or time.
  wake_.wait_until(lock, stop, wall, [] { return false; });
  return !stop.stop_requested();
}

SysTime VirtualClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

bool VirtualClock::sleep_until(SysTime deadline, std::stop_token stop) {
  std::unique_lock lock(mutex_);
  ++sleepers_;
  deadlines_.push_back(deadline);
  // Wakes wait_for_sleepers, which waits on the same condition variable for the count to rise.
  changed_.notify_all();
  changed_.wait(lock, stop, [&] { return now_ >= deadline; });
  --sleepers_;
  // Threads may share a deadline; each erases one equal entry, so the others stay listed for
  // next_deadline.
  deadlines_.erase(std::find(deadlines_.begin(), deadlines_.end(), deadline));
  changed_.notify_all();
  // A deadline already reached counts as success even when stop was requested too, unlike in
  // SystemClock.
  return now_ >= deadline;
}

void VirtualClock::advance(std::chrono::milliseconds d) {
  {
    std::lock_guard lock(mutex_);
    now_ += d;
  }
  changed_.notify_all();
}

void VirtualClock::set(SysTime t) {
  {
    std::lock_guard lock(mutex_);
    now_ = t;
  }
  changed_.notify_all();
}

int VirtualClock::sleepers() const {
  std::lock_guard lock(mutex_);
  return sleepers_;
}

bool VirtualClock::wait_for_sleepers(int n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return sleepers_ >= n; });
}

std::optional<SysTime> VirtualClock::next_deadline() const {
  std::lock_guard lock(mutex_);
  if (deadlines_.empty()) return std::nullopt;
  return *std::min_element(deadlines_.begin(), deadlines_.end());
}

namespace {
std::mutex g_clock_mutex;
std::shared_ptr<Clock>& clock_slot() {
  static std::shared_ptr<Clock> c = std::make_shared<SystemClock>();
  return c;
}
}  // namespace

Clock& clock() {
  std::lock_guard lock(g_clock_mutex);
  return *clock_slot();
}

void set_clock(std::shared_ptr<Clock> c) {
  std::lock_guard lock(g_clock_mutex);
  // The old clock is kept alive: a thread may still be sleeping on it.
  static std::vector<std::shared_ptr<Clock>> retired;
  // clock() hands out a plain reference after unlocking, so replaced clocks must never be
  // destroyed while callers may hold one.
  retired.push_back(clock_slot());
  clock_slot() = std::move(c);
}

}  // namespace base
