/*
 * Keeps one process-wide counter per kind of work, raised only from a thread marked as drawing a
 * frame and readable from any thread.
 */
#include "base/frame_thread.hpp"

#include <array>
#include <atomic>

namespace base {
namespace {

// Indexed by the enum's value, so kFrameThreadWorkKinds must cover every enumerator.
std::array<std::atomic<std::uint64_t>, kFrameThreadWorkKinds> g_frame_thread_work{};

}  // namespace

void note_frame_thread_work(FrameThreadWork work) {
  if (on_frame_thread()) g_frame_thread_work[static_cast<std::size_t>(work)].fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t frame_thread_work(FrameThreadWork work) {
  return g_frame_thread_work[static_cast<std::size_t>(work)].load(std::memory_order_relaxed);
}

}  // namespace base
