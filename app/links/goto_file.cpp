/*
 * Names the hand-off file and carries the news of a new link between threads, through an atomic
 * mark and a mutex-guarded wake callback.
 */
#include "app/links/goto_file.hpp"

#include <atomic>
#include <mutex>

#include "app/platform/folders.hpp"

namespace gustline {
namespace {

std::atomic<bool> g_link_handed{false};
std::mutex g_wake_mutex;
std::function<void()>& wake_slot() {
  static std::function<void()> wake;
  return wake;
}

}  // namespace

std::optional<std::filesystem::path> goto_link_path() {
  auto dir = app_dir("cache");
  if (!dir) return std::nullopt;
  return *dir / "goto.txt";
}

void note_link_handed() {
  // Set before the wake, so the woken frame finds it. The callback runs under the lock and must
  // not call set_link_wake.
  g_link_handed.store(true);
  std::lock_guard lock(g_wake_mutex);
  if (wake_slot()) wake_slot()();
}

bool take_link_handed() { return g_link_handed.exchange(false); }

void set_link_wake(std::function<void()> wake) {
  std::lock_guard lock(g_wake_mutex);
  wake_slot() = std::move(wake);
}

}  // namespace gustline
