#include "base/refusal_log.hpp"

namespace base {

RefusalLog::RefusalLog(std::size_t lines_per_interval, std::chrono::milliseconds interval, Now now)
    : lines_(lines_per_interval),
      interval_(interval),
      now_(now ? std::move(now) : Now([] { return Clock::now(); })) {}

RefusalLog::Verdict RefusalLog::admit() {
  const auto now = now_();
  std::lock_guard lock(m_);
  Verdict v;
  if (!started_ || now - *started_ >= interval_) {
    if (held_ > 0) v.held_back = held_;
    started_ = now;
    written_ = 0;
    held_ = 0;
  }
  if (written_ < lines_) {
    ++written_;
    v.write = true;
  } else {
    ++held_;
  }
  return v;
}

}  // namespace base
