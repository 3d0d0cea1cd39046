#pragma once
// How long chunks of one kind took to arrive: per (chunk position, channel
// configuration, waveform) the last ten intervals between upload times, so
// the next-chunk estimate can go by what this radar actually did.

#include <chrono>
#include <cstdint>
#include <deque>
#include <unordered_map>

#include "radar-archive/aws/realtime/chunks.hpp"
#include "radar-archive/scan.hpp"

namespace radar_archive {

struct ChunkTiming {
  std::chrono::milliseconds interval{0};  // from the previous chunk's upload to this one's
  std::uint64_t attempts = 1;

  bool operator==(const ChunkTiming&) const = default;
};

struct ChunkTimingKey {
  ChunkPosition position = ChunkPosition::Intermediate;
  ChannelConfiguration channel_configuration = ChannelConfiguration::Unspecified;
  Waveform waveform = Waveform::Unspecified;

  bool operator==(const ChunkTimingKey&) const = default;
};

struct ChunkTimingKeyHash {
  std::size_t operator()(const ChunkTimingKey& k) const noexcept {
    return (static_cast<std::size_t>(k.position) << 16) |
           (static_cast<std::size_t>(k.channel_configuration) << 8) | static_cast<std::size_t>(k.waveform);
  }
};

class ChunkTimingStats {
 public:
  static constexpr std::size_t kKeptPerKey = 10;

  // Appends a record, dropping the oldest of its key past kKeptPerKey.
  void add(const ChunkTimingKey& key, ChunkTiming timing);
  // The records of a key, oldest first; nullptr when there are none.
  const std::deque<ChunkTiming>* find(const ChunkTimingKey& key) const;
  bool empty() const { return by_key_.empty(); }

 private:
  std::unordered_map<ChunkTimingKey, std::deque<ChunkTiming>, ChunkTimingKeyHash> by_key_;
};

}  // namespace radar_archive
