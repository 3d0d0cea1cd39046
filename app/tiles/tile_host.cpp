/*
 * Tracks whether each tile host is healthy, failing or silent, and decides from that whether
 * another request may go out. A frame orders its tiles, then takes a turn for each, which checks
 * the host and counts the send in one step. Each answer or failure lowers that count and sets the
 * state, while a regular watch turns a host silent when nothing comes back. Only a change of
 * state, or of a failure's wording, is logged. Nothing here locks, so calls on one host must not
 * overlap.
 */
#include "app/tiles/tile_host.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "app/tasks/task_errors.hpp"
#include "base/log.hpp"

namespace gustline {
namespace {

constexpr std::chrono::milliseconds kFirstWait{5000};
constexpr std::chrono::milliseconds kLongestWait{300'000};
constexpr std::uint32_t kSteadyRounds = 12;
constexpr std::string_view kTileHostLog = "gustline::tiles";

// Rounds up and never says 0: 1500 ms reads "2 s".
std::string seconds_text(std::chrono::milliseconds d) {
  return fmt::format("{} s", std::max<std::int64_t>(1, (d.count() + 999) / 1000));
}

}  // namespace

// The line and its level come from the host as it is now, so the state must be changed before this
// is called.
template <class Instant>
void log_tile_host_change(const std::string& name, const BasicTileHostHealth<Instant>& host) {
  const std::string line = tile_host_change_line(name, host);
  if (host.state == TileHostState::healthy) {
    base::log_info(kTileHostLog, "{}", line);
    return;
  }
  base::log_warn(kTileHostLog, "{}", line);
  // The toast says it once a run; the pane's line for as long as it lasts.
  if (host.failure) queue_task_failure(kBasemapTaskName, fmt::format("{} {}", name, host.failure->reason));
}

// Up to 12 failures wait 5 s, 13 wait 10 s, 17 wait 160 s, and 18 would wait 320 s but are held to
// 300. The loop stops at the limit, so a large count cannot overflow the delay.
std::chrono::milliseconds tile_host_retry_delay(std::uint32_t failures) {
  auto delay = kFirstWait;
  for (std::uint32_t i = kSteadyRounds; i < failures && delay < kLongestWait; ++i) delay *= 2;
  return std::min(delay, kLongestWait);
}

template <class Instant>
bool tile_host_may_send(const BasicTileHostHealth<Instant>& host, Instant now) {
  switch (host.state) {
    case TileHostState::healthy:
      return host.in_flight < kMaxTileRequestsPerHost;
    case TileHostState::failing:
      // A clock that reads earlier than the failure counts as still waiting.
      return host.in_flight == 0 && now >= host.failed_at &&
             now - host.failed_at >= tile_host_retry_delay(host.failures);
    // Only the requests already out can end this state: an answer makes the host healthy, a
    // failure makes it failing.
    case TileHostState::silent:
      return false;
  }
  return false;
}

template <class Instant>
void note_tile_host_sent(BasicTileHostHealth<Instant>& host, Instant now) {
  // Only the first send starts the silence clock. If later sends restarted it, a host that never
  // replies would not turn silent while tiles kept going out.
  if (host.in_flight++ == 0) host.waiting_since = now;
}

template <class Instant>
bool note_tile_host_answer(BasicTileHostHealth<Instant>& host, Instant now) {
  // The count is unsigned, so lowering it at zero would wrap and block the host for good.
  if (host.in_flight > 0) --host.in_flight;
  host.waiting_since = now;
  const bool changed = host.state != TileHostState::healthy;
  host.state = TileHostState::healthy;
  host.failures = 0;
  host.failure.reset();
  return changed;
}

template <class Instant>
bool note_tile_host_failure(BasicTileHostHealth<Instant>& host, BasemapFailure failure, Instant sent_at,
                            Instant now) {
  if (host.in_flight > 0) --host.in_flight;
  host.waiting_since = now;
  // Six tiles sent at 0 s that fail from 1 s on: the first counts and sets failed_at, the other
  // five were sent before it and do not. They leave failed_at alone too, so stragglers do not
  // lengthen the wait. A probe sent at 6 s that fails is the second round.
  const bool counts = host.failures == 0 || sent_at > host.failed_at;
  if (counts) {
    ++host.failures;
    host.failed_at = now;
  }
  // Compared before the new failure is moved in and the state is set; afterwards nothing would
  // differ.
  const bool changed = host.state != TileHostState::failing || host.failure != failure;
  host.state = TileHostState::failing;
  host.failure = std::move(failure);
  return changed;
}

template <class Instant>
bool watch_tile_host(BasicTileHostHealth<Instant>& host, const std::string& name, Instant now,
                     std::chrono::milliseconds silence) {
  // A host already silent is passed over, so the change is reported once. The failure count stays
  // as it was, so the back-off goes on from there if the requests then fail.
  if (host.state == TileHostState::silent || host.in_flight == 0) return false;
  if (now < host.waiting_since || now - host.waiting_since < silence) return false;
  host.state = TileHostState::silent;
  host.failure = BasemapFailure{name, fmt::format("sent nothing for {}", seconds_text(silence)), true};
  return true;
}

std::chrono::milliseconds tile_host_silence(std::chrono::milliseconds stall) {
  // A stall limit of 30 s gives 10 s and one of 12 s gives 6 s. Zero or less takes the default.
  if (stall.count() <= 0) return kTileHostSilence;
  // Before the stall limit ends the requests (which then read as a failure).
  return std::min(kTileHostSilence, std::max(std::chrono::milliseconds(1), stall / 2));
}

template <class Instant>
std::string tile_host_change_line(const std::string& name, const BasicTileHostHealth<Instant>& host) {
  switch (host.state) {
    case TileHostState::healthy:
      return fmt::format("tile host {} answers again: asking for the missing tiles", name);
    case TileHostState::failing:
      return fmt::format("tile host {} {}: one tile is asked for every {} until it answers", name,
                         host.failure ? host.failure->reason : std::string("failed"),
                         seconds_text(tile_host_retry_delay(host.failures)));
    case TileHostState::silent:
      return fmt::format("tile host {} {}: waiting for it", name,
                         host.failure ? host.failure->reason : std::string("sent nothing"));
  }
  return {};
}

template <class Instant>
void tile_host_answered(TileHostMap<Instant>& hosts, const std::string& name, Instant now) {
  // A host seen for the first time gets a healthy entry here, so its first answer changes nothing
  // and logs nothing.
  BasicTileHostHealth<Instant>& host = hosts[name];
  if (note_tile_host_answer(host, now)) log_tile_host_change(name, host);
}

template <class Instant>
void tile_host_failed(TileHostMap<Instant>& hosts, BasemapFailure failure, Instant sent_at, Instant now) {
  // Copied because the failure is moved away below while the name is still needed for the log.
  const std::string name = failure.host;
  if (name.empty()) return;
  BasicTileHostHealth<Instant>& host = hosts[name];
  if (note_tile_host_failure(host, std::move(failure), sent_at, now)) log_tile_host_change(name, host);
}

template <class Instant>
void watch_tile_hosts(TileHostMap<Instant>& hosts, Instant now, std::chrono::milliseconds silence) {
  for (auto& [name, host] : hosts)
    if (watch_tile_host(host, name, now, silence)) log_tile_host_change(name, host);
}

// With four tiles of which tile 1 failed last, the order is 0, 2, 3, 1 and fresh is 3. failed_last
// is asked in both passes and must answer the same each time, or a tile would be listed twice or
// left out.
TileAskOrder tile_ask_order(std::size_t view_size, const std::function<bool(std::size_t)>& failed_last,
                            const std::function<bool(std::size_t)>& held) {
  TileAskOrder ask;
  ask.order.reserve(view_size);
  for (std::size_t i = 0; i < view_size; ++i)
    if (!failed_last(i)) {
      ask.order.push_back(i);
      // A missing tile that has not failed is on its way through the cache
      // or waits its turn: while the host is not healthy it is the probe.
      ask.fresh_missing = ask.fresh_missing || !held(i);
    }
  ask.fresh = ask.order.size();
  for (std::size_t i = 0; i < view_size; ++i)
    if (failed_last(i)) ask.order.push_back(i);
  return ask;
}

template <class Instant>
bool take_tile_host_turn(BasicTileHostHealth<Instant>& host, const TileAskOrder& ask, std::size_t at, Instant now) {
  // `at` is a position in ask.order, not an index into the view, so fresh is the boundary to
  // compare it with.
  if (at >= ask.fresh && ask.fresh_missing && host.state != TileHostState::healthy) return false;
  if (!tile_host_may_send(host, now)) return false;
  // Noted at once so that the next tile of the same frame sees it: with five out, one more may go
  // and the one after is refused.
  note_tile_host_sent(host, now);
  return true;
}

// The two clocks the basemaps run on.
#define GUSTLINE_TILE_HOST_INSTANT(I)                                                                         \
  template bool tile_host_may_send(const BasicTileHostHealth<I>&, I);                                        \
  template void note_tile_host_sent(BasicTileHostHealth<I>&, I);                                             \
  template bool note_tile_host_answer(BasicTileHostHealth<I>&, I);                                           \
  template bool note_tile_host_failure(BasicTileHostHealth<I>&, BasemapFailure, I, I);                       \
  template bool watch_tile_host(BasicTileHostHealth<I>&, const std::string&, I, std::chrono::milliseconds); \
  template std::string tile_host_change_line(const std::string&, const BasicTileHostHealth<I>&);            \
  template void log_tile_host_change(const std::string&, const BasicTileHostHealth<I>&);                    \
  template void tile_host_answered(TileHostMap<I>&, const std::string&, I);                                 \
  template void tile_host_failed(TileHostMap<I>&, BasemapFailure, I, I);                                    \
  template void watch_tile_hosts(TileHostMap<I>&, I, std::chrono::milliseconds);                            \
  template bool take_tile_host_turn(BasicTileHostHealth<I>&, const TileAskOrder&, std::size_t, I);
// The templates are defined in this source file, so other files can link only against the instants
// listed here. Another clock needs its own line.
GUSTLINE_TILE_HOST_INSTANT(std::chrono::steady_clock::time_point)
GUSTLINE_TILE_HOST_INSTANT(base::SysTime)
#undef GUSTLINE_TILE_HOST_INSTANT

}  // namespace gustline
