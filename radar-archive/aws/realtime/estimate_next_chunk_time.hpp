#pragma once
// When the next chunk of a live volume should appear, from the walker's
// state: the measured history of similar chunks, else a physical model of the
// scan (antenna rotation, chunks per elevation, the climb between elevations),
// else a fixed guess per waveform.

#include <chrono>
#include <cstdint>
#include <optional>

#include "base/clock.hpp"
#include "radar-archive/aws/realtime/chunk_iterator.hpp"

namespace radar_archive {

// The time from now until the next chunk is expected; absent when the state
// says too little or that moment is not in the future.
std::optional<std::chrono::milliseconds> estimate_next_chunk_time(const ChunkIterator& iterator,
                                                                  const base::Clock& clock = base::clock());

// The interval from the newest chunk's upload to the next one's, before it is
// set against now; absent when the state says too little.
std::optional<std::chrono::milliseconds> next_chunk_interval(const ChunkIterator& iterator);

}  // namespace radar_archive
