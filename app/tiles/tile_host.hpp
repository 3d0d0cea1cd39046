#pragma once
// The health of a tile host, kept once for all of its tiles: a host that
// fails is down for every tile it serves, so it waits out one back-off and is
// asked one tile at a time (the probe) until it answers; the first good
// answer puts it back to healthy, and every missing tile of the view is asked
// for again in that frame. A host is asked for at most a few tiles at a time:
// the rest wait in the frame's queue, where no time-out runs, instead of on a
// socket the host may never read.
//
// The vector pipeline runs on the frame's steady clock and the raster store
// on the program's clock (which tests drive), so the code takes either kind
// of instant; both basemaps share this one copy of it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/tiles/basemap_failure.hpp"
#include "base/clock.hpp"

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

template <class InstantType>
struct BasicTileHostHealth {
  using Instant = InstantType;
  TileHostState state = TileHostState::healthy;
  std::uint32_t failures = 0;   // probes (and the first failure) failed in a row
  Instant failed_at{};          // when the last counted failure came back
  std::optional<BasemapFailure> failure;  // what it did, while it is not healthy
  std::uint32_t in_flight = 0;
  Instant waiting_since{};      // the last answer, or the send that found none out
};

// The vector pipeline's hosts, on the frame's steady clock.
using TileHostHealth = BasicTileHostHealth<std::chrono::steady_clock::time_point>;
// The raster store's hosts, on the program's clock.
using RasterTileHostHealth = BasicTileHostHealth<base::SysTime>;

// Each tile host of a basemap, by host name.
template <class Instant>
using TileHostMap = std::unordered_map<std::string, BasicTileHostHealth<Instant>>;

// The wait after `failures` failed rounds: 5 s for the first minute's worth
// (12 rounds), so a host back from a short outage has its map back within
// seconds, then doubled per round up to 5 min for a host that stays down.
// One request per wait is what a failing host costs, not one per tile.
std::chrono::milliseconds tile_host_retry_delay(std::uint32_t failures);

// May one more request go to the host at `now`? Healthy: below the cap.
// Failing: one probe, with none out, once its wait has passed. Silent: no.
template <class Instant>
bool tile_host_may_send(const BasicTileHostHealth<Instant>& host, Instant now);
template <class Instant>
void note_tile_host_sent(BasicTileHostHealth<Instant>& host, Instant now);

// A request came back with a tile (true when the host was not healthy
// before: it is again, and every missing tile may go).
template <class Instant>
bool note_tile_host_answer(BasicTileHostHealth<Instant>& host, Instant now);
// ... or failed. A failure counts towards the back-off only when its request
// was sent after the host's last counted failure came back, so six tiles
// failing at once are one round, not six. True when the state or the words
// of the failure changed (what the log says once).
template <class Instant>
bool note_tile_host_failure(BasicTileHostHealth<Instant>& host, BasemapFailure failure, Instant sent_at,
                            Instant now);

// Requests out and no answer for `silence` at `now`: the host turns silent
// and is named "sent nothing for <n> s". True when it turned.
template <class Instant>
bool watch_tile_host(BasicTileHostHealth<Instant>& host, const std::string& name, Instant now,
                     std::chrono::milliseconds silence);

// The silence limit for a client whose stall limit is `stall`: the host is
// named before its requests end.
std::chrono::milliseconds tile_host_silence(std::chrono::milliseconds stall);

// The one log line of a host's change of state.
template <class Instant>
std::string tile_host_change_line(const std::string& name, const BasicTileHostHealth<Instant>& host);

// Logs that line: a warning while the host is down, with the run's one
// toast, and an info line when it answers again.
template <class Instant>
void log_tile_host_change(const std::string& name, const BasicTileHostHealth<Instant>& host);

// --- What a frame does with its hosts. Each change of a host's state is
// logged once (a warning while it is down, with the run's one toast), never
// once per tile. ---

// A tile came from host `name`.
template <class Instant>
void tile_host_answered(TileHostMap<Instant>& hosts, const std::string& name, Instant now);
// A request sent at `sent_at` to the host `failure` names gave no tile.
template <class Instant>
void tile_host_failed(TileHostMap<Instant>& hosts, BasemapFailure failure, Instant sent_at, Instant now);
// Every host with requests out and nothing back for `silence` turns silent.
template <class Instant>
void watch_tile_hosts(TileHostMap<Instant>& hosts, Instant now, std::chrono::milliseconds silence);

// The order a frame asks for the view's missing tiles in: those whose last
// download did not fail first, then those that failed, so a failing host's
// one probe is a tile that may well come and one broken tile cannot hold up
// the rest.
struct TileAskOrder {
  std::vector<std::size_t> order;  // indices into the view
  std::size_t fresh = 0;           // order[0, fresh) did not fail last
  bool fresh_missing = false;      // one of those is not held yet
};
TileAskOrder tile_ask_order(std::size_t view_size, const std::function<bool(std::size_t)>& failed_last,
                            const std::function<bool(std::size_t)>& held);

// May the tile at `at` in `ask` go to `host` now? While the host is not
// healthy a tile that failed last waits behind one that did not (which is
// the probe). Notes the send when it may.
template <class Instant>
bool take_tile_host_turn(BasicTileHostHealth<Instant>& host, const TileAskOrder& ask, std::size_t at, Instant now);

}  // namespace gustline
