#pragma once
// Follows one site's real-time feed chunk by chunk. chunk_iterator_start finds
// the volume the site is writing and its newest chunk; each try_next asks for
// exactly one further chunk (the next sequence, or the newest chunk of the
// next volume once this one is complete). The walker never waits by itself:
// a chunk not published yet is an absent result and the caller decides when
// to ask again. Calls block on the network; run them on the runtime.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/clock.hpp"
#include "radar-archive/aws/realtime/chunk_timing_stats.hpp"
#include "radar-archive/aws/realtime/chunks.hpp"
#include "radar-archive/aws/realtime/elevation_chunk_mapper.hpp"
#include "radar-archive/error.hpp"
#include "radar-archive/scan.hpp"

namespace radar_archive {

// A volume whose next chunk has not come for this long, counted from the
// newest chunk's upload, is taken as abandoned (a pattern change restarts the
// radar's volume, and a volume may end before the sequence its pattern
// announces): the walker then looks for a newer volume. The slowest
// clear-air cuts publish a chunk every half minute at most.
inline constexpr std::chrono::seconds kVolumeStallAfter{120};

struct ChunkIterator {
  std::string site;
  // The newest chunk handed out; only a volume number between construction
  // and the first chunk.
  std::variant<std::uint64_t, ChunkId> latest_chunk;
  // Both from the current volume's start chunk, replaced together.
  std::optional<ElevationChunkMapper> elevation_chunk_mapper;
  std::optional<CoveragePattern> coverage_pattern;
  ChunkTimingStats timing_stats;
  std::optional<base::SysTime> last_upload_time;

  const ChunkId* latest() const { return std::get_if<ChunkId>(&latest_chunk); }
  std::uint64_t volume() const;
};

struct ChunkIteratorStart {
  DownloadedChunk newest;
  // The volume's start chunk when it had to be fetched on its own: absent when
  // `newest` is the start chunk or its download failed.
  std::optional<DownloadedChunk> start_chunk;
  ChunkIterator iterator;
};

// The volume after `volume` in the ring of 999.
std::uint64_t next_volume(std::uint64_t volume);

RadarResult<ChunkIteratorStart> chunk_iterator_start(std::string_view site);

// At most one listing and one download. Absent: nothing new yet. A failure
// leaves the iterator as it was. `clock` tells a stalled volume.
RadarResult<std::optional<DownloadedChunk>> chunk_iterator_try_next(ChunkIterator& iterator,
                                                                    const base::Clock& clock = base::clock());

// Appends one timing record under the key of the chunk's elevation cut; does
// nothing without pattern or mapper, for sequence 1, or outside the cuts.
void record_chunk_timing(ChunkTimingStats& stats, const std::optional<CoveragePattern>& pattern,
                         const std::optional<ElevationChunkMapper>& mapper, ChunkPosition position,
                         std::uint64_t sequence, std::chrono::milliseconds interval, std::uint64_t attempts);

// The coverage pattern a start chunk carries: its first type-5 message.
RadarResult<CoveragePattern> read_start_chunk_coverage_pattern(const ChunkData& chunk);

// Takes the pattern and chunk layout from a start chunk fetched apart from
// the walk (a volume entered mid-way). Keeps the old ones when it carries none.
void chunk_iterator_adopt_start_chunk(ChunkIterator& iterator, const ChunkData& start);

}  // namespace radar_archive
