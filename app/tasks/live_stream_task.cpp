#include "app/tasks/live_stream_task.hpp"

#include "base/log.hpp"

namespace gustline {

std::uint64_t LiveStreamCancel::generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

std::uint64_t LiveStreamCancel::advance() {
  std::lock_guard lock(mutex_);
  ++generation_;
  current_.request_stop();
  current_ = std::stop_source();
  return generation_;
}

std::stop_token LiveStreamCancel::token_for(std::uint64_t generation) {
  std::lock_guard lock(mutex_);
  if (generation == generation_) return current_.get_token();
  std::stop_source ended;
  ended.request_stop();
  return ended.get_token();
}

void run_live_stream_task(const RadarReply& reply, LiveStreamStart start, base::Clock& clock,
                          dezova::LiveDecodeStep decode) {
  // Either the window's cancel or the runtime's shutdown ends the stream.
  std::stop_source stopper;
  const std::stop_token cancel = start.cancel ? start.cancel->token_for(start.generation) : std::stop_token();
  const std::stop_callback on_cancel(cancel, [&stopper] { stopper.request_stop(); });
  const std::stop_callback on_shutdown(start.shutdown, [&stopper] { stopper.request_stop(); });
  const std::stop_token stop = stopper.get_token();
  if (!decode) {
    decode = [&clock](const radar_archive::ChunkIterator& it,
                      std::span<const radar_archive::ChunkData> chunks, radar_archive::SharedScan& published,
                      base::Channel<dezova::LiveUpdate>& out) {
      dezova::decode_live_chunks_blocking(it, chunks, published, out, clock);
    };
  }
  // The stream's updates go through a channel of its own and out as messages
  // of this pane and generation as soon as the decode step has made them; a
  // stream that is no longer current decodes nothing.
  auto updates = base::make_channel<dezova::LiveUpdate>();
  auto forward = [&](const radar_archive::ChunkIterator& it, std::span<const radar_archive::ChunkData> chunks,
                     radar_archive::SharedScan& published, base::Channel<dezova::LiveUpdate>& out) {
    if (stop.stop_requested()) return;
    decode(it, chunks, published, out);
    while (auto u = out.try_recv())
      reply.send(radar_fetch::LiveUpdate{start.site, std::move(u->label), std::move(u->tilts),
                                         std::move(u->scan), start.pane, u->time, start.generation});
  };
  auto ended = dezova::run_live_stream(start.site, std::move(start.scan), updates, clock, stop, forward);
  if (!ended) base::log_warn("gustline::app", "live stream for {} ended: {}", start.site, ended.error());
  reply.send(radar_fetch::LiveEnded{std::move(start.site), start.pane, start.generation});
}

}  // namespace gustline
