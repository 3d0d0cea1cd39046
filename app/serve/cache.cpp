/*
 * Keeps response bodies by key with the time each was stored, and hands them out while they are
 * younger than the caller's limit. Each store replaces the entry and raises a generation number,
 * by which a reader can tell that something built earlier is out of date. One mutex guards the
 * map; bodies are held by shared pointer, so copying a text or preparing an answer happens outside
 * it.
 */
#include "app/serve/server.hpp"

namespace gustline {

std::optional<std::string> ResponseCache::fresh(std::string_view key,
                                                std::chrono::steady_clock::duration max_age) const {
  const auto now = now_();
  std::shared_ptr<const std::string> body;
  {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    // The limit is exclusive: with 60 s, an entry aged 59 s is returned and one aged exactly 60 s
    // is not. One stored after `now` was read counts as fresh.
    if (!(it->second.stored > now || now - it->second.stored < max_age)) return std::nullopt;
    body = it->second.body;
  }
  return *body;
}

std::shared_ptr<const PreparedAnswer> ResponseCache::fresh_answer(std::string_view key,
                                                                  std::chrono::steady_clock::duration max_age,
                                                                  std::string_view content_type) const {
  const auto now = now_();
  std::shared_ptr<const std::string> body;
  {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    const CachedBody& e = it->second;
    if (!(e.stored > now || now - e.stored < max_age)) return nullptr;
    if (e.answer) return e.answer;
    body = e.body;
  }
  // Built once per store (each key is answered with one content type), and
  // after the lock: two that build it at once keep the first one kept.
  auto built = prepare_answer("200 OK", content_type, *body);
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(key);
  // Compares pointers, not text: a store meanwhile put another object here, and the answer built
  // from the old body must not be attached to it.
  if (it == entries_.end() || it->second.body != body) return built;  // stored again meanwhile
  if (!it->second.answer) it->second.answer = std::move(built);
  return it->second.answer;
}

std::optional<std::chrono::steady_clock::duration> ResponseCache::age(std::string_view key) const {
  const auto now = now_();
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  // Another thread may store between the clock read and the lock; the age is then zero, never
  // negative.
  return it->second.stored > now ? std::chrono::steady_clock::duration::zero() : now - it->second.stored;
}

void ResponseCache::store(std::string key, std::string body) {
  store(std::move(key), std::make_shared<const std::string>(std::move(body)));
}

void ResponseCache::store(std::string key, std::shared_ptr<const std::string> body) {
  CachedBody entry{now_(), std::move(body), nullptr};
  {
    std::lock_guard lock(mutex_);
    std::swap(entries_[std::move(key)], entry);
    // Raised once the entry is in place, so whoever sees the new number finds the new body.
    generation_.fetch_add(1, std::memory_order_release);
  }
  // `entry` now holds what was replaced, freed here.
}

std::vector<std::string> ResponseCache::store_bounded(std::string key, std::string body,
                                                      std::string_view prefix, std::size_t limit,
                                                      std::size_t max_bytes) {
  return store_bounded(std::move(key), std::make_shared<const std::string>(std::move(body)), prefix, limit,
                       max_bytes);
}

std::vector<std::string> ResponseCache::store_bounded(std::string key, std::shared_ptr<const std::string> body,
                                                      std::string_view prefix, std::size_t limit,
                                                      std::size_t max_bytes) {
  CachedBody entry{now_(), std::move(body), nullptr};
  std::vector<std::string> dropped;
  // Freed once the lock is given back.
  std::vector<decltype(entries_)::node_type> gone;
  // Declared after `gone`, so it is destroyed first and the nodes are freed unlocked.
  std::lock_guard lock(mutex_);
  // Taken out first so that it is neither counted nor reported as dropped: with a limit of 3,
  // replacing one of three entries drops nothing.
  if (auto it = entries_.find(key); it != entries_.end()) gone.push_back(entries_.extract(it));
  for (;;) {
    std::size_t held = 0, bytes = entry.body->size();
    auto oldest = entries_.end();
    for (auto it = entries_.lower_bound(prefix); it != entries_.end() && it->first.starts_with(prefix);
         ++it) {
      ++held;
      bytes += it->second.body->size();
      if (oldest == entries_.end() || it->second.stored < oldest->second.stored) oldest = it;
    }
    // Room is made for the new entry too: with a limit of 3 and three held, the oldest goes and
    // two stay. A body larger than `max_bytes` empties the prefix and is still stored.
    if ((held < limit && bytes <= max_bytes) || oldest == entries_.end()) break;
    dropped.push_back(oldest->first);
    gone.push_back(entries_.extract(oldest));
  }
  entries_.insert_or_assign(std::move(key), std::move(entry));
  generation_.fetch_add(1, std::memory_order_release);
  return dropped;
}

std::size_t ResponseCache::count_prefix(std::string_view prefix) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (auto it = entries_.lower_bound(prefix); it != entries_.end() && it->first.starts_with(prefix); ++it)
    ++n;
  return n;
}

std::uint64_t ResponseCache::generation() const {
  return generation_.load(std::memory_order_acquire);
}

}  // namespace gustline
