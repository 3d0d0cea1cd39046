/*
 * Remembers which keys are failing and works out when each may be asked again. failed() creates or
 * updates a key's entry in the failing_ map and sets its next try, due() compares that time with
 * the caller's clock, and succeeded() or forget_if() drops the entry. A key without an entry is
 * therefore a key in good order, and its next failure counts from one again.
 */
#include "base/fetch_backoff.hpp"

#include <algorithm>

#include "base/log.hpp"

namespace base {

std::chrono::milliseconds backoff_wait(const BackoffSchedule& schedule, std::uint32_t failures) {
  if (failures == 0) return std::chrono::milliseconds(0);
  auto wait = schedule.first;
  // Doubling stops at the cap, so a huge count neither loops long nor overflows. With first 2000
  // and cap 300000, eight failures give 256000 and nine give 512000, cut to 300000.
  for (std::uint32_t i = 1; i < failures && wait < schedule.cap; ++i) wait *= 2;
  return std::min(wait, schedule.cap);
}

std::uint32_t backoff_tries_within(const BackoffSchedule& schedule, std::chrono::milliseconds span) {
  std::uint32_t tries = 0;
  std::chrono::milliseconds at{0};
  // With the default schedule tries fall at 0, 2, 6 and 14 s, so a span of 10 s holds 3.
  while (at <= span) {
    ++tries;
    const auto wait = backoff_wait(schedule, tries);
    if (wait.count() <= 0) break;  // a schedule without waits has no bound
    at += wait;
  }
  return tries;
}

FetchBackoff::FetchBackoff(std::string log_target, BackoffSchedule schedule, std::optional<std::uint64_t> seed)
    : log_target_(std::move(log_target)),
      schedule_(schedule),
      random_(seed ? *seed : std::random_device{}()) {}

bool FetchBackoff::due(std::string_view key, Instant now) const {
  const auto it = failing_.find(key);
  return it == failing_.end() || now >= it->second.next_try;
}

const FetchBackoff::Failure* FetchBackoff::failure(std::string_view key) const {
  const auto it = failing_.find(key);
  return it == failing_.end() ? nullptr : &it->second;
}

FetchBackoff::Instant FetchBackoff::failed(std::string_view key, std::string_view status, Instant now,
                                           std::string_view shown) {
  const std::string_view named = shown.empty() ? key : shown;
  auto it = failing_.find(key);
  if (it == failing_.end()) it = failing_.emplace(std::string(key), Failure{}).first;
  Failure& f = it->second;
  if (f.failures < UINT32_MAX) ++f.failures;
  const auto plain = backoff_wait(schedule_, f.failures);
  // A negative jitter counts as 0, since the distribution needs its bounds in order.
  std::uniform_real_distribution<double> share(0.0, std::max(0.0, schedule_.jitter));
  const auto wait = plain + std::chrono::milliseconds(static_cast<std::int64_t>(
                                static_cast<double>(plain.count()) * share(random_)));
  f.next_try = now + wait;
  const auto seconds = std::chrono::duration<double>(wait).count();
  // Compared before the new status is stored below; storing it first would hide the change.
  if (f.failures == 1 || f.status != status)
    log_warn(log_target_, "{} failed: {}; asking again in {:.0f} s", named, status, seconds);
  else
    log_debug(log_target_, "{} failed again ({} in a row); asking again in {:.0f} s", named, f.failures, seconds);
  f.status = std::string(status);
  return f.next_try;
}

void FetchBackoff::succeeded(std::string_view key, std::string_view shown) {
  const auto it = failing_.find(key);
  if (it == failing_.end()) return;
  // Logged before the erase, which destroys the count.
  log_info(log_target_, "{} answers again after {} failed tries", shown.empty() ? key : shown,
           it->second.failures);
  failing_.erase(it);
}

void FetchBackoff::forget_if(const std::function<bool(std::string_view key)>& matches) {
  std::erase_if(failing_, [&](const auto& entry) { return matches(entry.first); });
}

}  // namespace base
