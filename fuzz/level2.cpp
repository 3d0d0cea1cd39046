// Level II volumes and the chunks of a real-time volume.
#include <vector>

#include "fuzz/entries.hpp"
#include "radar-archive/volume/decode.hpp"

namespace gustline::fuzz {

namespace {
// A real-time volume has a few hundred chunks; more only costs time per input.
constexpr std::size_t kMaxChunks = 64;
}  // namespace

int fuzz_level2_volume(const std::uint8_t* data, std::size_t size) {
  return radar_archive::decode_archive_volume({data, size}) ? kDecoded : kRejected;
}

// The first part is the start chunk (volume header and records), every
// further part one bare record, as the real-time feed delivers them.
int fuzz_level2_chunks(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> rest(data, size);
  std::vector<radar_archive::ChunkData> chunks;
  while (chunks.size() < kMaxChunks) {
    const auto part = next_part(rest);
    if (!part) break;
    radar_archive::Bytes bytes(part->begin(), part->end());
    chunks.push_back(chunks.empty() ? radar_archive::ChunkData::start(std::move(bytes))
                                    : radar_archive::ChunkData::record(std::move(bytes)));
  }
  return radar_archive::decode_volume_records_to_scan(chunks) ? kDecoded : kRejected;
}

}  // namespace gustline::fuzz
