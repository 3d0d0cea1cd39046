// Level II volumes and chunks, Level III products and the storm-cell table.
#include <vector>

#include "dezova/level3/storm_cells.hpp"
#include "fuzz/entries.hpp"
#include "nexrad-level3/product.hpp"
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

int fuzz_level3_product(const std::uint8_t* data, std::size_t size) {
  return nexrad_level3::parse_level3_product({data, size}) ? kDecoded : kRejected;
}

// Up to four products (tracking, structure, hail, mesocyclone), joined like
// the storm-cell table joins the real ones. A product that does not parse is
// missing, as when its fetch fails.
int fuzz_level3_storm_table(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> rest(data, size);
  std::vector<nexrad_level3::Level3Result> products;
  while (products.size() < 4) {
    const auto part = next_part(rest);
    if (!part) break;
    products.push_back(nexrad_level3::parse_level3_product(*part));
  }
  const nexrad_level3::Level3Product* p[4] = {};
  bool any = false;
  for (std::size_t i = 0; i < products.size(); ++i) {
    if (products[i]) {
      p[i] = &*products[i];
      any = true;
    }
  }
  [[maybe_unused]] const auto cells = dezova::level3::build_storm_cells(p[0], p[1], p[2], p[3]);
  return any ? kDecoded : kRejected;
}

}  // namespace gustline::fuzz
