#pragma once
// The offline pack of the view: the running download (its progress channel
// and the cancel flag the workers read) and the counters the panel shows,
// which stay after the job ends until the next start.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/tiles/basemap.hpp"
#include "app/tiles/prefetch.hpp"
#include "base/channel.hpp"

namespace gustline {

struct TilePackJob {
  std::shared_ptr<base::Channel<PrefetchOutcome>> progress;
  std::shared_ptr<std::atomic<bool>> cancel;
};

struct TilePackState {
  std::optional<TilePackJob> job;
  std::uint64_t total = 0;     // tiles queued by the last start
  std::uint64_t received = 0;  // outcomes taken (with the shortfall of a job that ended early)
  std::uint64_t failed = 0;
  std::uint64_t bytes = 0;
  BasemapKind kind = BasemapKind::dark;  // the basemap the last start packed ("auto" resolved)
};

}  // namespace gustline
