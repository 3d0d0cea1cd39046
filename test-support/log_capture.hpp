#pragma once
// Collects the log records written while it lives, from any thread, with the
// filter set to `level` for the time being.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.hpp"

namespace test_support {

class LogCapture {
 public:
  explicit LogCapture(std::string_view level = "debug") {
    base::set_log_filter(base::parse_log_filter(level, [](std::string_view) {}));
    base::set_log_output([this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    });
  }
  ~LogCapture() {
    base::set_log_output({});
    base::set_log_filter(base::parse_log_filter("info", [](std::string_view) {}));
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Records that hold `text`.
  std::size_t count(std::string_view text) const {
    std::size_t n = 0;
    for (const auto& l : lines())
      if (l.find(text) != std::string::npos) ++n;
    return n;
  }
  bool has(std::string_view text) const { return count(text) > 0; }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace test_support
