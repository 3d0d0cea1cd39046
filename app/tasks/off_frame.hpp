#pragma once
// Work the frame hands to the runtime's blocking pool, and the one answer it
// takes when that is ready. The frame never waits: it asks each frame and
// shows what it held until the answer is there; the worker asks for a repaint
// once the answer is stored, so the frame that takes it comes soon. A new
// start drops the answer of the job before (that job still runs to its end,
// and nobody sees it). Without a runtime (a record built by hand, a job of the
// command line) the work runs at once and its answer is ready.
// OffFrameWriter (below) is the same for writes that answer nothing.

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "base/runtime.hpp"

namespace gustline {

// The thread running the frame, for the length of the frame: work that must
// never hold the frame up can tell whether it does (and count it).
namespace detail {
inline thread_local bool t_on_frame_thread = false;
}
inline bool on_frame_thread() {
  return detail::t_on_frame_thread;
}
class FrameThreadMark {
 public:
  FrameThreadMark() : was_(std::exchange(detail::t_on_frame_thread, true)) {}
  ~FrameThreadMark() { detail::t_on_frame_thread = was_; }
  FrameThreadMark(const FrameThreadMark&) = delete;
  FrameThreadMark& operator=(const FrameThreadMark&) = delete;

 private:
  bool was_;
};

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

// Writes where only the newest matters and two must never overlap (a file
// written whole): one at a time on the blocking pool, and a write asked for
// while one runs replaces any other still waiting. Without a runtime the
// write runs at once.
class OffFrameWriter {
 public:
  void post(base::Runtime* runtime, std::function<void()> write) {
    if (!runtime) {
      write();
      return;
    }
    {
      std::lock_guard lock(core_->mutex);
      core_->next = std::move(write);
      if (core_->running) return;
      core_->running = true;
    }
    runtime->spawn_blocking([core = core_] {
      for (;;) {
        std::function<void()> write;
        {
          std::lock_guard lock(core->mutex);
          if (!core->next) {
            core->running = false;
            return;
          }
          write = std::exchange(core->next, nullptr);
        }
        try {
          write();
        } catch (const std::exception&) {
          // A write that failed leaves the file as it was; the next one tries anew.
        }
      }
    });
  }

 private:
  struct Core {
    std::mutex mutex;
    std::function<void()> next;
    bool running = false;
  };
  std::shared_ptr<Core> core_ = std::make_shared<Core>();
};

}  // namespace gustline
