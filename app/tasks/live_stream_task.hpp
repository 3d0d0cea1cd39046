#pragma once
// The live Level II stream of one map pane as a radar task: the live road of
// dezova/radar/live.hpp with its updates sent as LiveUpdate messages that
// carry the stream's generation, and a LiveEnded of the same generation when
// it stops for any reason.

#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include "app/tasks/radar_messages.hpp"
#include "base/clock.hpp"
#include "dezova/radar/live.hpp"
#include "radar-archive/scan.hpp"

namespace gustline {

// The window's cancel cell: a stream is current while the counter equals the
// generation it was started with. Advancing the counter ends every stream
// started before, at its next step (within about a second while it waits).
class LiveStreamCancel {
 public:
  std::uint64_t generation() const;
  // Increments the counter and wakes the streams of the previous value.
  std::uint64_t advance();
  // Stopped as soon as the counter is no longer `generation` (at once when it
  // is not now).
  std::stop_token token_for(std::uint64_t generation);

 private:
  mutable std::mutex mutex_;
  std::uint64_t generation_ = 0;
  std::stop_source current_;
};

struct LiveStreamStart {
  std::string site;
  std::size_t pane = 0;
  radar_archive::SharedScan scan;  // what the pane shows; the first scan merged into
  std::shared_ptr<LiveStreamCancel> cancel;
  std::uint64_t generation = 0;
  // The runtime's: shutdown ends the stream as a cancel does.
  std::stop_token shutdown{};
};

// Blocks until the stream is cancelled or the runtime shuts down (no log
// line) or fails (a warning
// "live stream for SITE ended: ERROR" under gustline::app); either way it
// ends with LiveEnded. `decode` replaces the decode step (tests).
void run_live_stream_task(const RadarReply& reply, LiveStreamStart start, base::Clock& clock = base::clock(),
                          dezova::LiveDecodeStep decode = {});

}  // namespace gustline
