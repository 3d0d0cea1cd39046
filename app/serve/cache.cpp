#include "app/serve/server.hpp"

namespace gustline {

std::optional<std::string> ResponseCache::fresh(std::string_view key,
                                                std::chrono::steady_clock::duration max_age) const {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  if (it->second.stored > now || now - it->second.stored < max_age) return it->second.body;
  return std::nullopt;
}

std::optional<std::chrono::steady_clock::duration> ResponseCache::age(std::string_view key) const {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second.stored > now ? std::chrono::steady_clock::duration::zero() : now - it->second.stored;
}

void ResponseCache::store(std::string key, std::string body) {
  CachedBody entry{std::chrono::steady_clock::now(), std::move(body)};
  std::lock_guard lock(mutex_);
  entries_.insert_or_assign(std::move(key), std::move(entry));
}

void ResponseCache::store_bounded(std::string key, std::string body, std::string_view prefix,
                                  std::size_t limit) {
  CachedBody entry{std::chrono::steady_clock::now(), std::move(body)};
  std::lock_guard lock(mutex_);
  if (!entries_.contains(key)) {
    std::size_t held = 0;
    auto oldest = entries_.end();
    for (auto it = entries_.lower_bound(prefix); it != entries_.end() && it->first.starts_with(prefix); ++it) {
      ++held;
      if (oldest == entries_.end() || it->second.stored < oldest->second.stored) oldest = it;
    }
    if (held >= limit && oldest != entries_.end()) entries_.erase(oldest);
  }
  entries_.insert_or_assign(std::move(key), std::move(entry));
}

std::size_t ResponseCache::count_prefix(std::string_view prefix) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (auto it = entries_.lower_bound(prefix); it != entries_.end() && it->first.starts_with(prefix); ++it) ++n;
  return n;
}

}  // namespace gustline
