/*
 * Lays out the chunk sequence of a volume from its elevation cuts, giving each cut the next
 * unbroken run of sequences after the start chunk. The builder fills the ranges and the slots in
 * the same pass, so both describe the same numbering, and the lookup later turns a sequence back
 * into a cut index through the ranges.
 */
#include "radar-archive/aws/realtime/elevation_chunk_mapper.hpp"

namespace radar_archive {

std::optional<std::size_t> ElevationChunkMapper::elevation_index(std::uint64_t sequence) const {
  for (std::size_t i = 0; i < elevation_ranges.size(); ++i)
    if (sequence >= elevation_ranges[i].first && sequence <= elevation_ranges[i].second) return i;
  return std::nullopt;
}

ElevationChunkMapper build_elevation_chunk_mapper(std::span<const ElevationCut> cuts) {
  ElevationChunkMapper mapper;
  mapper.slots.push_back(ChunkSlot{.elevation_number = std::nullopt,
                                   .sequence = 1,
                                   .chunk_index = 0,
                                   .chunk_count = 1,
                                   .volume_start = true});
  std::uint64_t next = 2;
  std::uint64_t number = 1;
  for (const auto& cut : cuts) {
    // A half-degree cut followed by another kind gets the ranges 2 to 7 and 8 to 10, which leaves
    // ten slots and a final sequence of 10.
    const std::uint64_t n = cut.super_res_half_degree_azimuth ? 6 : 3;
    mapper.elevation_ranges.emplace_back(next, next + n - 1);
    for (std::uint64_t k = 0; k < n; ++k) {
      mapper.slots.push_back(ChunkSlot{.elevation_number = number,
                                       .sequence = next + k,
                                       .chunk_index = k,
                                       .chunk_count = n,
                                       .azimuth_rate_dps = cut.azimuth_rate_dps,
                                       .elevation_deg = cut.elevation_deg,
                                       .first_in_elevation = k == 0,
                                       .last_in_elevation = k == n - 1,
                                       .volume_start = false});
    }
    next += n;
    ++number;
  }
  return mapper;
}

}  // namespace radar_archive
