#pragma once
// Every write of settings.json the window makes goes through here, off the
// frame thread: the frame hands a copy of the live settings to the writer and
// goes on at once; the file is serialised, written, flushed and moved on the
// runtime's blocking pool, one write at a time, and saves asked for while
// one is written coalesce into the newest. The answers come back to the
// frame (`take_answers`), which takes a written copy as the saved one and
// shows a write that failed. Without a runtime (a record built by hand, a job
// of the command line) the write runs at once and its answer is waiting.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/settings.hpp"
#include "app/tasks/off_frame.hpp"
#include "base/runtime.hpp"

namespace gustline {

struct SettingsWriteAnswer {
  // The request's number: a write replaced while it waited never answers,
  // and a later one's answer stands for it.
  std::uint64_t number = 0;
  // What the write held.
  std::shared_ptr<const Settings> written;
  // Why it failed; none when the file holds `written`.
  std::optional<std::string> error;
};

class SettingsSaves {
 public:
  // Hands a copy of `s` to the writer; `repaint` wakes the frame that takes
  // the answer.
  void request(base::Runtime* runtime, const Settings& s, std::function<void()> repaint);
  // The answers since the last call, oldest first.
  std::vector<SettingsWriteAnswer> take_answers();
  // The number the latest request's answer (or a later one's) carries.
  std::uint64_t last_number() const { return requested_; }
  // Whether a copy handed over has not answered yet.
  bool in_flight() const { return answered_ < requested_; }
  // The copy handed over last, whether or not it answered.
  const std::optional<Settings>& last_requested() const { return last_requested_; }
  // Waits until every write handed over is done (the window's close).
  void wait_idle() const { writer_.wait_idle(); }
  // Where the writes run instead of the runtime's pool (tests hold them).
  void set_spawn(OffFrameWriter::Spawn spawn) { writer_.set_spawn(std::move(spawn)); }

 private:
  struct Inbox {
    std::mutex mutex;
    std::vector<SettingsWriteAnswer> answers;
  };
  OffFrameWriter writer_;
  std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
  std::optional<Settings> last_requested_;
  std::uint64_t requested_ = 0, answered_ = 0;
};

}  // namespace gustline
