#pragma once
// The time the program reads "now" from, and waits against. Code that waits or
// compares against now takes a Clock so tests can drive time: a VirtualClock
// only moves when the test advances it, so a 15 s wait costs no real time.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include <stop_token>

#include "base/result.hpp"
#include "base/rfc3339.hpp"  // the clock's times as text

namespace base {

using SysTime = std::chrono::sys_time<std::chrono::milliseconds>;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual SysTime now() const = 0;
  // Blocks until now() >= deadline. False when `stop` was requested first.
  virtual bool sleep_until(SysTime deadline, std::stop_token stop = {}) = 0;
  bool sleep_for(std::chrono::milliseconds d, std::stop_token stop = {}) {
    return sleep_until(now() + d, std::move(stop));
  }
};

// The wall clock, optionally shifted: now() = system time + offset.
class SystemClock final : public Clock {
 public:
  explicit SystemClock(std::chrono::milliseconds offset = {}) : offset_(offset) {}
  SysTime now() const override;
  bool sleep_until(SysTime deadline, std::stop_token stop = {}) override;

 private:
  std::chrono::milliseconds offset_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
};

// Time that moves only by advance(). Sleepers wake when it passes their deadline.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(SysTime start) : now_(start) {}
  SysTime now() const override;
  bool sleep_until(SysTime deadline, std::stop_token stop = {}) override;

  void advance(std::chrono::milliseconds d);
  void set(SysTime t);
  // Threads blocked in sleep_until right now.
  int sleepers() const;
  // Blocks until at least `n` threads sleep, so a test advances only once the
  // code under test is waiting. False after `timeout` of real time.
  bool wait_for_sleepers(int n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // The earliest deadline among sleepers, if any: lets a test jump straight to it.
  std::optional<SysTime> next_deadline() const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable_any changed_;
  SysTime now_;
  int sleepers_ = 0;
  std::vector<SysTime> deadlines_;
};

// The process-wide clock ("now" of the program). The system clock unless a
// test seam replaced it.
Clock& clock();
void set_clock(std::shared_ptr<Clock> c);

}  // namespace base
