/*
 * Keeps a short rolling history of arrival times for each kind of chunk, so that old intervals
 * give way to recent ones.
 */
#include "radar-archive/aws/realtime/chunk_timing_stats.hpp"

namespace radar_archive {

void ChunkTimingStats::add(const ChunkTimingKey& key, ChunkTiming timing) {
  auto& queue = by_key_[key];
  queue.push_back(timing);
  // One removal is enough, as each call adds one record.
  if (queue.size() > kKeptPerKey) queue.pop_front();
}

const std::deque<ChunkTiming>* ChunkTimingStats::find(const ChunkTimingKey& key) const {
  auto it = by_key_.find(key);
  return it == by_key_.end() ? nullptr : &it->second;
}

}  // namespace radar_archive
