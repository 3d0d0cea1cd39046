#pragma once
// One rule for asking a remote service again after it failed, kept per
// object or listing by a key of the caller's choosing: a failure sets the
// earliest time of the next try, which doubles with each failure in a row up
// to a cap, lengthened by a random share so that windows that failed
// together do not all ask again together; a success, or the user's explicit
// reload, forgets it. Nothing retries by itself: the caller asks `due` before
// it starts a fetch. The log says when a key starts failing, fails
// differently, or answers again, once each, with the status; a failure
// repeated with the same status is not logged again.
//
// Main thread only (the frame's): no lock.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace base {

struct BackoffSchedule {
  std::chrono::milliseconds first{2'000};
  std::chrono::milliseconds cap{300'000};
  // Each wait is lengthened by up to this share of itself, never shortened,
  // so the plain schedule bounds how often a key is asked.
  double jitter = 0.25;
};

// The wait after `failures` failures in a row (1 or more) without its jitter:
// first × 2^(failures − 1), at most the cap; 0 for no failure.
std::chrono::milliseconds backoff_wait(const BackoffSchedule& schedule, std::uint32_t failures);

// The most tries of a key that fails every time within `span` of its first
// try, the first included: the plain schedule's count.
std::uint32_t backoff_tries_within(const BackoffSchedule& schedule, std::chrono::milliseconds span);

class FetchBackoff {
 public:
  using Instant = std::chrono::steady_clock::time_point;

  struct Failure {
    std::uint32_t failures = 0;  // in a row
    Instant next_try;
    std::string status;  // the last failure's text
  };

  // `log_target`: where the state changes are logged. `seed` fixes the
  // jitter (tests); none draws one.
  explicit FetchBackoff(std::string log_target, BackoffSchedule schedule = {},
                        std::optional<std::uint64_t> seed = std::nullopt);

  // The key may be asked now: it never failed, or its next try has come.
  bool due(std::string_view key, Instant now) const;
  // Its standing failure, none when it is not failing.
  const Failure* failure(std::string_view key) const;

  // A failed try: the next one waits the schedule's wait with its jitter.
  // Returns the time of the next try. The log names the key as `shown`
  // when given (a key of the caller's making means nothing to a reader).
  Instant failed(std::string_view key, std::string_view status, Instant now, std::string_view shown = {});
  // An answer: the key is asked freely again.
  void succeeded(std::string_view key, std::string_view shown = {});
  // The user asked again: every failing key that `matches` is forgotten
  // (no log line; the next try is the user's).
  void forget_if(const std::function<bool(std::string_view key)>& matches);

  const BackoffSchedule& schedule() const { return schedule_; }

 private:
  std::string log_target_;
  BackoffSchedule schedule_;
  std::mt19937_64 random_;
  std::map<std::string, Failure, std::less<>> failing_;
};

}  // namespace base
