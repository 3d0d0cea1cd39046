/*
 * Hands out volumes from memory, or lets one caller download a key while later callers wait on its
 * Flight. One mutex guards the maps, the recency list and both counters, but the fetch runs
 * between two locked sections, so a slow download does not hold up other keys.
 */
#include "dezova/radar/volume_cache.hpp"

#include "base/exception_words.hpp"

namespace dezova {

base::Result<VolumeCache::Bytes> VolumeCache::get(const std::string& key, const Fetch& fetch) {
  std::shared_ptr<Flight> flight;
  {
    std::unique_lock lock(m_);
    if (const auto it = entries_.find(key); it != entries_.end()) {
      recent_.splice(recent_.begin(), recent_, it->second.at);
      return it->second.bytes;
    }
    if (const auto f = flights_.find(key); f != flights_.end()) {
      // The copied pointer keeps the flight alive after the downloader erases it from flights_.
      const std::shared_ptr<Flight> theirs = f->second;
      ++waiting_;
      landed_.wait(lock, [&] { return theirs->done; });
      --waiting_;
      return theirs->result;
    }
    flight = std::make_shared<Flight>();
    flights_.emplace(key, flight);
  }
  base::Result<Bytes> result = base::fail("volume not fetched");
  try {
    auto fetched = fetch();
    if (fetched)
      result = std::make_shared<const radar_archive::Bytes>(std::move(*fetched));
    else
      result = base::fail(std::move(fetched.error()));
  } catch (const std::exception& e) {
    result = base::fail(base::exception_words(e));
  }
  {
    std::lock_guard lock(m_);
    // Bytes that fit are kept and the flight erased under one lock, so no caller finds neither and
    // downloads again.
    if (result) store_locked(key, *result);
    flight->result = result;
    flight->done = true;
    flights_.erase(key);
  }
  landed_.notify_all();
  return result;
}

void VolumeCache::store_locked(const std::string& key, const Bytes& bytes) {
  // A volume larger than the whole budget would push out everything for one use.
  if (bytes->size() > max_bytes_) return;
  // A kept key starts no flight, and a key has at most one, so `key` has no entry or list node
  // yet.
  recent_.push_front(key);
  entries_[key] = Entry{bytes, recent_.begin()};
  bytes_ += bytes->size();
  // With a budget of 10, adding 4 to an oldest 6 and a 3 gives 13; dropping the 6 leaves 7. The
  // new entry fits alone, so it is never dropped here.
  while (bytes_ > max_bytes_) {
    const auto oldest = entries_.find(recent_.back());
    bytes_ -= oldest->second.bytes->size();
    entries_.erase(oldest);
    recent_.pop_back();
  }
}

void VolumeCache::forget(const std::string& key) {
  std::lock_guard lock(m_);
  const auto it = entries_.find(key);
  if (it == entries_.end()) return;
  bytes_ -= it->second.bytes->size();
  // The list node goes first, while the entry still holds its iterator.
  recent_.erase(it->second.at);
  entries_.erase(it);
}

void VolumeCache::clear() {
  std::lock_guard lock(m_);
  entries_.clear();
  recent_.clear();
  bytes_ = 0;
}

bool VolumeCache::contains(const std::string& key) const {
  std::lock_guard lock(m_);
  return entries_.contains(key);
}

std::uint64_t VolumeCache::bytes() const {
  std::lock_guard lock(m_);
  return bytes_;
}

std::size_t VolumeCache::waiting() const {
  std::lock_guard lock(m_);
  return waiting_;
}

VolumeCache& shared_volume_cache() {
  // Never destroyed: renders on detached threads may still use it at exit.
  static auto* cache = new VolumeCache(256ull << 20);
  return *cache;
}

}  // namespace dezova
