#pragma once
// The thread drawing the window's frames marks itself for the length of each
// frame. Work that must never hold a frame up (building a sweep image,
// writing a file) counts itself when it finds itself running there, so a
// test drives frames and proves the counts stay at zero.

#include <cstdint>
#include <utility>

namespace base {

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

enum class FrameThreadWork : std::uint8_t { SweepImage, FileWrite };
inline constexpr std::size_t kFrameThreadWorkKinds = 2;

// Counts one piece of `work` when the caller is inside a frame; else nothing.
void note_frame_thread_work(FrameThreadWork work);
// How many pieces of `work` ran inside a frame since the process started.
std::uint64_t frame_thread_work(FrameThreadWork work);

}  // namespace base
