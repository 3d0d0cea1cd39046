#pragma once
// How a real-time volume is cut into chunks: one start chunk, then a fixed
// number of chunks per elevation cut of the coverage pattern (six for cuts of
// half-degree radials, three otherwise).

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "radar-archive/scan.hpp"

namespace radar_archive {

struct ChunkSlot {
  std::optional<std::uint64_t> elevation_number;  // 1-based; none for the start chunk
  std::uint64_t sequence = 0;
  std::uint64_t chunk_index = 0;
  std::uint64_t chunk_count = 0;
  double azimuth_rate_dps = 0.0;
  double elevation_deg = 0.0;
  bool first_in_elevation = false;
  bool last_in_elevation = false;
  bool volume_start = false;

  bool operator==(const ChunkSlot&) const = default;
};

struct ElevationChunkMapper {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> elevation_ranges;  // inclusive sequences per cut
  std::vector<ChunkSlot> slots;                                           // slot of sequence s at s - 1

  // The sequence of the volume's last chunk; 0 without cuts.
  std::uint64_t final_sequence() const {
    return elevation_ranges.empty() ? 0 : elevation_ranges.back().second;
  }
  // The index of the first cut whose range holds `sequence`.
  std::optional<std::size_t> elevation_index(std::uint64_t sequence) const;
};

ElevationChunkMapper build_elevation_chunk_mapper(std::span<const ElevationCut> cuts);

}  // namespace radar_archive
