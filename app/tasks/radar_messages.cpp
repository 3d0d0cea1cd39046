/*
 * Sends radar replies, decides whether a message still applies to a pane or stream, and keeps the
 * status line in one process-wide slot. Writers of that slot take its lock exclusively, while
 * readers share it and get a copy.
 */
#include "app/tasks/radar_messages.hpp"

#include <mutex>
#include <shared_mutex>

#include "base/process_wide.hpp"

namespace gustline {

void RadarReply::send(RadarFetchMessage message) const {
  if (channel) (void)channel->send(std::move(message));
  // Asked after the send, so that the frame it causes can find the message.
  request_repaint();
}

void RadarReply::request_repaint() const {
  if (repaint) repaint();
}

std::size_t message_pane(const RadarFetchMessage& message) {
  // Compiles only while every alternative of the variant has a `pane`.
  return std::visit([](const auto& m) { return m.pane; }, message);
}

const std::string& message_site(const RadarFetchMessage& message) {
  // The explicit return type avoids a copy, whose reference would dangle; the result lives as long
  // as `message`.
  return std::visit([](const auto& m) -> const std::string& { return m.site; }, message);
}

bool apply_live_ended(std::optional<LiveStreamRecord>& record, const radar_fetch::LiveEnded& ended) {
  // A record of generation 5 survives the end of generation 4.
  if (!record || record->pane != ended.pane || record->generation != ended.generation) return false;
  record.reset();
  return true;
}

bool message_for_current_pane(const RadarFetchMessage& message,
                              std::span<const std::optional<std::string>> pane_sites) {
  const std::size_t pane = message_pane(message);
  // The range check has to come first, as the other tests index the span.
  if (pane >= pane_sites.size() || !pane_sites[pane]) return false;
  return *pane_sites[pane] == message_site(message);
}

bool is_incomplete_volume_error(std::string_view error) {
  return error.find(kIncompleteVolumeMark) != std::string_view::npos;
}

namespace {

struct StatusSlot {
  std::shared_mutex mutex;
  std::optional<StatusLine> line;
};

// The text is copied before the lock is taken, so nothing can fail while it
// is held and the slot never holds half a write.
void store_status(StatusLine line) {
  auto& slot = base::process_wide<StatusSlot>();
  std::unique_lock lock(slot.mutex);
  slot.line = std::move(line);
}

}  // namespace

void set_status_line(bool busy, std::string_view text) {
  store_status(StatusLine{busy, std::string(text)});
}

void set_status_line(std::string text) {
  store_status(StatusLine{false, std::move(text)});
}

std::optional<StatusLine> status_line() {
  auto& slot = base::process_wide<StatusSlot>();
  std::shared_lock lock(slot.mutex);
  return slot.line;
}

}  // namespace gustline
