#pragma once
// Log lines of refused requests, held to a few per kind and interval: a
// client that sends refused requests as fast as it can fills no disk. The
// lines held back are counted, and the count is written with the next line
// let through once the interval is over.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace base {

class RefusalLog {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  explicit RefusalLog(std::size_t lines_per_interval = 5,
                      std::chrono::milliseconds interval = std::chrono::seconds(10), Now now = {});

  struct Verdict {
    bool write = false;  // this refusal's line may be written
    // Lines held back in the interval that ended; written before this one.
    std::optional<std::uint64_t> held_back;
  };
  Verdict admit();

 private:
  const std::size_t lines_;
  const std::chrono::milliseconds interval_;
  const Now now_;
  std::mutex m_;
  std::optional<Clock::time_point> started_;
  std::size_t written_ = 0;
  std::uint64_t held_ = 0;
};

}  // namespace base
