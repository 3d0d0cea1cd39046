#include "app/tiles/tile_host.hpp"

#include <algorithm>

#include <fmt/core.h>

namespace gustline {
namespace {

constexpr std::chrono::milliseconds kFirstWait{5000};
constexpr std::chrono::milliseconds kLongestWait{300'000};
constexpr std::uint32_t kSteadyRounds = 12;

std::string seconds_text(std::chrono::milliseconds d) {
  return fmt::format("{} s", std::max<std::int64_t>(1, (d.count() + 999) / 1000));
}

}  // namespace

std::chrono::milliseconds tile_host_retry_delay(std::uint32_t failures) {
  auto delay = kFirstWait;
  for (std::uint32_t i = kSteadyRounds; i < failures && delay < kLongestWait; ++i) delay *= 2;
  return std::min(delay, kLongestWait);
}

bool tile_host_may_send(const TileHostHealth& host, TileHostHealth::Instant now) {
  switch (host.state) {
    case TileHostState::healthy:
      return host.in_flight < kMaxTileRequestsPerHost;
    case TileHostState::failing:
      // A clock that reads earlier than the failure counts as still waiting.
      return host.in_flight == 0 && now >= host.failed_at &&
             now - host.failed_at >= tile_host_retry_delay(host.failures);
    case TileHostState::silent:
      return false;
  }
  return false;
}

void note_tile_host_sent(TileHostHealth& host, TileHostHealth::Instant now) {
  if (host.in_flight++ == 0) host.waiting_since = now;
}

bool note_tile_host_answer(TileHostHealth& host, TileHostHealth::Instant now) {
  if (host.in_flight > 0) --host.in_flight;
  host.waiting_since = now;
  const bool changed = host.state != TileHostState::healthy;
  host.state = TileHostState::healthy;
  host.failures = 0;
  host.failure.reset();
  return changed;
}

bool note_tile_host_failure(TileHostHealth& host, BasemapFailure failure, TileHostHealth::Instant sent_at,
                            TileHostHealth::Instant now) {
  if (host.in_flight > 0) --host.in_flight;
  host.waiting_since = now;
  const bool counts = host.failures == 0 || sent_at > host.failed_at;
  if (counts) {
    ++host.failures;
    host.failed_at = now;
  }
  const bool changed = host.state != TileHostState::failing || host.failure != failure;
  host.state = TileHostState::failing;
  host.failure = std::move(failure);
  return changed;
}

bool watch_tile_host(TileHostHealth& host, const std::string& name, TileHostHealth::Instant now,
                     std::chrono::milliseconds silence) {
  if (host.state == TileHostState::silent || host.in_flight == 0) return false;
  if (now < host.waiting_since || now - host.waiting_since < silence) return false;
  host.state = TileHostState::silent;
  host.failure = BasemapFailure{name, fmt::format("sent nothing for {}", seconds_text(silence)), true};
  return true;
}

std::chrono::milliseconds tile_host_silence(std::chrono::milliseconds stall) {
  if (stall.count() <= 0) return kTileHostSilence;
  // Before the stall limit ends the requests (which then read as a failure).
  return std::min(kTileHostSilence, std::max(std::chrono::milliseconds(1), stall / 2));
}

std::string tile_host_change_line(const std::string& name, const TileHostHealth& host) {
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

}  // namespace gustline
