#pragma once

#include <chrono>
#include <optional>
// Writes small Level III products for tests: the message header and product
// description blocks, a symbology block of layers, and the alphanumeric blocks,
// laid out as the interface control document gives them. Only what the tests
// need to shape; everything else is zero.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

using ByteVec = std::vector<std::uint8_t>;

struct Level3Writer {
  std::string wmo_header = "SDUS53 KLOT 150709\r\r\nN0QLOT\r\r\n";
  std::int16_t divider = -1;
  std::int32_t lat_milli = 41604;
  std::int32_t lon_milli = -88085;
  std::int16_t height_ft = 760;
  std::uint16_t prod_code = 94;
  std::optional<std::uint16_t> message_code;  // none: the product code, as products send it
  std::int16_t elevation_tenths = 5;          // halfword 30
  std::array<std::uint16_t, 16> thresholds{};
  // Packets of each symbology layer, already encoded; no layers: no symbology block.
  std::vector<ByteVec> layers;
  // Replaces the encoded symbology block (for instance with a compressed one).
  std::optional<ByteVec> symbology_override;
  // Pages of 80-column lines for the tabular block; none: no block.
  std::optional<std::vector<std::vector<std::string>>> tabular_pages;
  // Raw bytes of a graphic alphanumeric block; none: no block.
  std::optional<ByteVec> graphic_block;
  // When set, compresses everything after the description block, which then
  // counts its block offsets in the product as decompressed.
  std::function<ByteVec(const ByteVec&)> compress_blocks;
  std::uint16_t elevation_number = 1;  // halfword 29
  std::uint16_t volume_day = 18000;    // halfword 21, day 1 is 1970-01-01
  std::uint32_t volume_seconds = 0;    // halfwords 22-23

  ByteVec symbology_block() const;
  // The product as a file: heading, message header, description and blocks.
  ByteVec build() const;
};

void put16(ByteVec& out, std::uint16_t v);
void put32(ByteVec& out, std::uint32_t v);

// Packet encoders; positions in quarter kilometres, angles in tenths of a degree.
ByteVec packet(std::uint16_t code, const ByteVec& payload);
ByteVec storm_id_packet(const std::vector<std::tuple<std::int16_t, std::int16_t, std::string>>& marks);
ByteVec hail_packet(const std::vector<std::array<std::int16_t, 5>>& items);
ByteVec feature_packet(const std::vector<std::array<std::int16_t, 3>>& items);  // I, J, type
ByteVec track_packet(const std::vector<std::vector<std::pair<std::int16_t, std::int16_t>>>& lines);

struct WriterRadial {
  std::int16_t start_tenths = 0;
  std::int16_t delta_tenths = 10;
  ByteVec data;
};
ByteVec radial_packet(std::uint16_t first_bin, std::uint16_t nbins, const std::vector<WriterRadial>& radials,
                      std::optional<std::uint16_t> stated_count = std::nullopt);

// Lines padded to 80 columns, each behind its character count, pages ending in -1.
ByteVec tabular_pages_of(const std::vector<std::vector<std::string>>& pages);
// The tabular block: its header, a copy of the 120 bytes of message header and
// description block, then the pages.
ByteVec tabular_block(const std::vector<std::vector<std::string>>& pages,
                      const ByteVec& header = ByteVec(120, 0));
// A graphic block of pages, each line a text packet (code 8) one row lower.
ByteVec graphic_block_of(const std::vector<std::vector<std::string>>& pages);
// A text packet of code 1 (no colour) or 8.
ByteVec text_packet(std::uint16_t code, std::int16_t i, std::int16_t j, const std::string& text);

// A base reflectivity product (N0B, code 153): -32 dBZ minimum, 0.5 dBZ steps,
// 360 one-degree radials of `nbins` bins all holding `level`.
ByteVec base_reflectivity_product(double lat, double lon, std::uint16_t nbins, std::uint8_t level,
                                  std::uint16_t first_bin = 0,
                                  std::optional<std::chrono::sys_seconds> volume_time = std::nullopt);

// A TDWR tilt as the Level III bucket holds it (code 180, 150 m gates): 360
// one-degree radials of `nbins` bins holding `level`, at `elevation_tenths`,
// minimum -32.0 and steps of 0.5 in thresholds 0 and 1.
ByteVec tdwr_tilt_product(std::int16_t elevation_tenths, std::uint16_t nbins, std::uint8_t level);

// zlib-compresses `in` as one stream.
ByteVec zlib_compress(const ByteVec& in);

}  // namespace test_support
