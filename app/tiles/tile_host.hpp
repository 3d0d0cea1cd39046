#pragma once
// The health of a tile host, kept once for all of its tiles: a host that
// fails is down for every tile it serves, so it waits out one back-off and is
// asked one tile at a time (the probe) until it answers; the first good
// answer puts it back to healthy, and every missing tile of the view is asked
// for again in that frame. A host is asked for at most a few tiles at a time:
// the rest wait in the frame's queue, where no time-out runs, instead of on a
// socket the host may never read.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "app/tiles/basemap_failure.hpp"

namespace gustline {

enum class TileHostState : std::uint8_t {
  healthy,  // answering: tiles are asked for up to the cap
  failing,  // its last answer was a failure: one probe per wait
  silent,   // tiles are out and nothing has come back for the silence limit
};

inline constexpr std::uint32_t kMaxTileRequestsPerHost = 6;
// A host with requests out and nothing back for this long is named on the
// map, well inside the client's stall limit (30 s), which ends the requests.
inline constexpr std::chrono::milliseconds kTileHostSilence{10'000};

struct TileHostHealth {
  using Instant = std::chrono::steady_clock::time_point;
  TileHostState state = TileHostState::healthy;
  std::uint32_t failures = 0;   // probes (and the first failure) failed in a row
  Instant failed_at{};          // when the last counted failure came back
  std::optional<BasemapFailure> failure;  // what it did, while it is not healthy
  std::uint32_t in_flight = 0;
  Instant waiting_since{};      // the last answer, or the send that found none out
};

// The wait after `failures` failed rounds: 5 s for the first minute's worth
// (12 rounds), so a host back from a short outage has its map back within
// seconds, then doubled per round up to 5 min for a host that stays down.
// One request per wait is what a failing host costs, not one per tile.
std::chrono::milliseconds tile_host_retry_delay(std::uint32_t failures);

// May one more request go to the host at `now`? Healthy: below the cap.
// Failing: one probe, with none out, once its wait has passed. Silent: no.
bool tile_host_may_send(const TileHostHealth& host, TileHostHealth::Instant now);
void note_tile_host_sent(TileHostHealth& host, TileHostHealth::Instant now);

// A request sent at `sent_at` came back with a tile (true when the host
// was not healthy before: it is again, and every missing tile may go).
bool note_tile_host_answer(TileHostHealth& host, TileHostHealth::Instant now);
// ... or failed. A failure counts towards the back-off only when its request
// was sent after the host's last counted failure came back, so six tiles
// failing at once are one round, not six. True when the state or the words
// of the failure changed (what the log says once).
bool note_tile_host_failure(TileHostHealth& host, BasemapFailure failure, TileHostHealth::Instant sent_at,
                            TileHostHealth::Instant now);

// Requests out and no answer for `silence` at `now`: the host turns silent
// and is named "sent nothing for <n> s". True when it turned.
bool watch_tile_host(TileHostHealth& host, const std::string& name, TileHostHealth::Instant now,
                     std::chrono::milliseconds silence);

// The silence limit for a client whose stall limit is `stall`: the host is
// named before its requests end.
std::chrono::milliseconds tile_host_silence(std::chrono::milliseconds stall);

// The one log line of a host's change of state.
std::string tile_host_change_line(const std::string& name, const TileHostHealth& host);

}  // namespace gustline
