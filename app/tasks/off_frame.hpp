#pragma once
// Work the frame hands to the runtime's blocking pool, and the one answer it
// takes when that is ready. The frame never waits: it asks each frame and
// shows what it held until the answer is there; the worker asks for a repaint
// once the answer is stored, so the frame that takes it comes soon. A new
// start drops the answer of the job before (that job still runs to its end,
// and nobody sees it). Without a runtime (a record built by hand, a job of the
// command line) the work runs at once and its answer is ready.
// OffFrameWriter (below) is the same for writes that answer nothing.

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "base/frame_thread.hpp"
#include "base/runtime.hpp"

namespace gustline {

// The frame thread's mark (what must never run inside a frame counts itself
// against it).
using base::FrameThreadMark;
using base::on_frame_thread;

// Where off-frame work runs and how it wakes the window.
struct OffFrameRunner {
  base::Runtime* runtime = nullptr;
  std::function<void()> repaint;
};

template <class R>
class OffFrameJob {
 public:
  // `work` returns the answer; a job that throws answers `failed`.
  void start(const OffFrameRunner& runner, std::function<R()> work, R failed) {
    slot_ = std::make_shared<Slot>();
    if (!runner.runtime) {
      slot_->answer = run(work, std::move(failed));
      return;
    }
    runner.runtime->spawn_blocking([slot = slot_, work = std::move(work), failed = std::move(failed),
                                    repaint = runner.repaint]() mutable {
      R answer = run(work, std::move(failed));
      {
        std::lock_guard lock(slot->mutex);
        slot->answer = std::move(answer);
      }
      if (repaint) repaint();
    });
  }
  // A job started and not taken yet.
  bool pending() const { return slot_ != nullptr; }
  // The newest start's answer once it is there; then none until the next start.
  std::optional<R> take() {
    if (!slot_) return std::nullopt;
    std::optional<R> answer;
    {
      std::lock_guard lock(slot_->mutex);
      answer = std::exchange(slot_->answer, std::nullopt);
    }
    if (answer) slot_.reset();
    return answer;
  }
  // Forgets the job in flight: its answer is never taken.
  void drop() { slot_.reset(); }

 private:
  struct Slot {
    std::mutex mutex;
    std::optional<R> answer;
  };
  static R run(const std::function<R()>& work, R failed) {
    try {
      return work();
    } catch (const std::exception&) {
      return failed;
    }
  }
  std::shared_ptr<Slot> slot_;
};

// Writes that must never overlap (a file written whole): one at a time on
// the blocking pool, in the order asked. `post` is for writes where only the
// newest matters: it replaces the posted writes still waiting, so saves that
// arrive together cost one write. `queue` is for writes of files each of
// their own (a user's palette, an icon): it is never replaced. Without a
// runtime (and without a spawn of its own) the write runs at once.
class OffFrameWriter {
 public:
  // Starts a job off the caller's thread.
  using Spawn = std::function<void(std::function<void()>)>;

  void post(base::Runtime* runtime, std::function<void()> write) { ask(runtime, std::move(write), true); }
  void queue(base::Runtime* runtime, std::function<void()> write) { ask(runtime, std::move(write), false); }
  // Where the writes run from now on instead of the runtime's pool (a test
  // runs them by hand).
  void set_spawn(Spawn spawn) { spawn_ = std::move(spawn); }
  // Whether a write is waiting or running.
  bool busy() const {
    std::lock_guard lock(core_->mutex);
    return core_->running;
  }
  // Waits until every write posted so far is done: the window's close, so
  // the last save is on disk before the process ends.
  void wait_idle() const {
    std::unique_lock lock(core_->mutex);
    core_->idle.wait(lock, [&] { return !core_->running; });
  }

 private:
  struct Core {
    mutable std::mutex mutex;
    std::condition_variable idle;
    struct Waiting {
      std::function<void()> write;
      bool replaceable = false;
    };
    std::deque<Waiting> waiting;
    bool running = false;
  };

  void ask(base::Runtime* runtime, std::function<void()> write, bool replace) {
    if (spawn_) return ask_with(spawn_, std::move(write), replace);
    if (!runtime) {
      write();
      return;
    }
    ask_with([runtime](std::function<void()> job) { runtime->spawn_blocking(std::move(job)); },
             std::move(write), replace);
  }

  void ask_with(const Spawn& spawn, std::function<void()> write, bool replace) {
    {
      std::lock_guard lock(core_->mutex);
      if (replace) std::erase_if(core_->waiting, [](const Core::Waiting& w) { return w.replaceable; });
      core_->waiting.push_back({std::move(write), replace});
      if (core_->running) return;
      core_->running = true;
    }
    spawn([core = core_] {
      for (;;) {
        std::function<void()> write;
        {
          std::lock_guard lock(core->mutex);
          if (core->waiting.empty()) {
            core->running = false;
            core->idle.notify_all();
            return;
          }
          write = std::move(core->waiting.front().write);
          core->waiting.pop_front();
        }
        try {
          write();
        } catch (const std::exception&) {
          // A write that failed leaves the file as it was; the next one tries anew.
        }
      }
    });
  }

  std::shared_ptr<Core> core_ = std::make_shared<Core>();
  Spawn spawn_;
};

}  // namespace gustline
