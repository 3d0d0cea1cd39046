#pragma once
// The process's thread count, for tests that check a record or a service
// joins every thread it started. Other tests' leftovers and library threads
// come and go on their own schedule, so a test waits for the count to settle
// at the figure it expects instead of reading it once.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <system_error>
#include <thread>

namespace test_support {

// Entries of /proc/self/task: one per thread of this process.
inline std::size_t process_thread_count() {
  std::error_code ec;
  std::size_t n = 0;
  for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec))
    ++n;
  return n;
}

// Waits (at most `limit`) until the count is at most `expected`; the last count read.
inline std::size_t settle_thread_count(std::size_t expected,
                                       std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::size_t n = process_thread_count();
  while (n > expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    n = process_thread_count();
  }
  return n;
}

}  // namespace test_support
