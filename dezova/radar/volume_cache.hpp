#pragma once
// Level II volumes as downloaded, shared by every render of one process: a
// picture server asked for many images of one site fetches each volume once.
// Bounded by bytes, least recently used out first. A volume asked for while
// its download is under way waits for that download instead of starting its
// own. Failures are handed to everyone who waited and never kept.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "base/result.hpp"
#include "radar-archive/volume/records.hpp"

namespace dezova {

class VolumeCache {
 public:
  using Bytes = std::shared_ptr<const radar_archive::Bytes>;
  using Fetch = std::function<base::Result<radar_archive::Bytes>()>;

  explicit VolumeCache(std::uint64_t max_bytes) : max_bytes_(max_bytes) {}
  VolumeCache(const VolumeCache&) = delete;
  VolumeCache& operator=(const VolumeCache&) = delete;

  // The bytes of `key`: from memory, from the download of it already under
  // way, or from `fetch`, run on the calling thread with no lock held.
  base::Result<Bytes> get(const std::string& key, const Fetch& fetch);
  // Drops `key` (bytes that turned out not to decode): the next get fetches again.
  void forget(const std::string& key);
  // Drops every kept volume (downloads under way finish and are kept).
  void clear();

  bool contains(const std::string& key) const;
  std::uint64_t bytes() const;
  // Callers waiting for another caller's download.
  std::size_t waiting() const;

 private:
  struct Flight {
    bool done = false;
    base::Result<Bytes> result = base::fail("not fetched");
  };
  struct Entry {
    Bytes bytes;
    std::list<std::string>::iterator at;  // in `recent_`
  };
  void store_locked(const std::string& key, const Bytes& bytes);

  const std::uint64_t max_bytes_;
  mutable std::mutex m_;
  std::condition_variable landed_;
  std::unordered_map<std::string, Entry> entries_;
  std::list<std::string> recent_;  // most recently used first
  std::unordered_map<std::string, std::shared_ptr<Flight>> flights_;
  std::uint64_t bytes_ = 0;
  std::size_t waiting_ = 0;
};

// The process's cache of downloaded volumes (256 MiB).
VolumeCache& shared_volume_cache();

}  // namespace dezova
