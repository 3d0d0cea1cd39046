#pragma once
// The live road of a radar site: run_live_stream walks the volume being
// written chunk by chunk, and whenever an elevation or the volume is complete
// the live decode step decodes the new chunks, merges them into the scan
// published before and sends a LiveUpdate to the stream's owner.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/result.hpp"
#include "radar-archive/aws/realtime/chunk_iterator.hpp"
#include "radar-archive/scan.hpp"
#include "radar-archive/volume/decode.hpp"

namespace dezova {

struct LiveUpdate {
  std::string label;         // the newest chunk's name, or "live" before the first chunk
  std::vector<float> tilts;  // degrees; the tilts this update added or changed, never empty
  radar_archive::SharedScan scan;
  base::SysTime time;  // the newest chunk's upload time, else the time of sending
};

using LiveSender = std::shared_ptr<base::Channel<LiveUpdate>>;

// Decodes `chunks` (the volume's start chunk and the chunks since the previous
// decode), merges the result into `published` and, when any tilt changed,
// replaces `published` and sends one update. Failures are logged and publish
// nothing. Blocking, CPU-bound.
void decode_live_chunks_blocking(const radar_archive::ChunkIterator& iterator,
                                 std::span<const radar_archive::ChunkData> chunks,
                                 radar_archive::SharedScan& published, base::Channel<LiveUpdate>& out,
                                 const base::Clock& clock = base::clock());

// The stream's decode step; the application's live task may pass its own with
// the same contract (at most one update per call, failures its own).
using LiveDecodeStep = std::function<void(
    const radar_archive::ChunkIterator& iterator, std::span<const radar_archive::ChunkData> chunks,
    radar_archive::SharedScan& published, base::Channel<LiveUpdate>& out)>;

// Backfill downloads of one batch, run at once and awaited together.
inline constexpr std::size_t kLiveBackfillBatch = 6;

// How long the stream waits before asking for the next chunk: no estimate
// 2 s; below 1 s, 1 s; 15 s at most.
std::chrono::milliseconds live_poll_wait(std::optional<std::chrono::milliseconds> estimate);

// How long, on the stream's clock, a start that finds nothing listed for the
// site (a radar down for maintenance) keeps asking before the stream ends:
// as long as the walker gives a stalled volume before it looks past it.
inline constexpr std::chrono::milliseconds kLiveStartPatience = radar_archive::kVolumeStallAfter;

// Follows `site` live until the feed fails (the error's text) or `stop` is
// requested (success). `base_scan` is what the owner shows already; updates
// go to `out`. While the site lists nothing the start asks again for
// `start_patience` (0: a single ask). Blocking: run it on its own thread or
// the blocking pool.
base::Status run_live_stream(std::string site, radar_archive::SharedScan base_scan, LiveSender out,
                             base::Clock& clock, std::stop_token stop, LiveDecodeStep decode = {},
                             std::chrono::milliseconds start_patience = kLiveStartPatience);

}  // namespace dezova
