#pragma once
// A map of bounded size that lets go of the least recently used entry first.

#include <cstddef>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>

namespace gustline {

template <class K, class V>
class LruMap {
 public:
  explicit LruMap(std::size_t capacity) : capacity_(capacity) {}

  // Inserts or replaces, making the entry the most recent. Gives the entry
  // pushed out to make room, if any.
  std::optional<std::pair<K, V>> put(K key, V value) {
    if (auto it = index_.find(key); it != index_.end()) {
      it->second->second = std::move(value);
      order_.splice(order_.begin(), order_, it->second);
      return std::nullopt;
    }
    std::optional<std::pair<K, V>> evicted;
    if (capacity_ > 0 && order_.size() >= capacity_) {
      evicted = std::move(order_.back());
      index_.erase(evicted->first);
      order_.pop_back();
    }
    order_.emplace_front(key, std::move(value));
    index_.emplace(std::move(key), order_.begin());
    return evicted;
  }

  // Marks the entry as used.
  V* get(const K& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->second;
  }

  const V* peek(const K& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &it->second->second;
  }

  bool contains(const K& key) const { return index_.contains(key); }
  bool erase(const K& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    order_.erase(it->second);
    index_.erase(it);
    return true;
  }
  std::size_t size() const { return order_.size(); }
  std::size_t capacity() const { return capacity_; }
  // Only where entries go; a smaller capacity pushes nothing out until the next put.
  void set_capacity(std::size_t capacity) { capacity_ = capacity; }

  std::optional<std::pair<K, V>> pop_least_recent() {
    if (order_.empty()) return std::nullopt;
    std::optional<std::pair<K, V>> out = std::move(order_.back());
    index_.erase(out->first);
    order_.pop_back();
    return out;
  }

 private:
  std::size_t capacity_;
  std::list<std::pair<K, V>> order_;  // most recent first
  std::unordered_map<K, typename std::list<std::pair<K, V>>::iterator> index_;
};

}  // namespace gustline
