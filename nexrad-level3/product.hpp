#pragma once
// A NEXRAD or TDWR Level III product as the system uses it: the fixed fields of
// the product description block, the symbology packet kinds it draws or
// tabulates, and the lines of its alphanumeric blocks and text packets.
// Everything else in a product is skipped. Products are big-endian; halfword numbers in comments
// count from 1 at byte 0, as the interface control document numbers them.

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace nexrad_level3 {

// Packet code 15.
struct StormIdMark {
  std::string id;
  float x = 0;  // km east of the radar
  float y = 0;  // km north of the radar
};

// Packet code 19; the three figures raw as stored.
struct HailMark {
  float x = 0;
  float y = 0;
  std::uint16_t poh = 0;
  std::uint16_t posh = 0;
  std::uint16_t hail_size = 0;
};

// Packet code 20; codes 12 (kind "TVS") and 26 ("ETVS") too.
struct PointFeature {
  std::string kind;
  float x = 0;
  float y = 0;
};

struct Level3Radial {
  std::vector<std::uint8_t> data;  // one data level per range bin
  float start_angle = 0;           // degrees
  float angle_delta = 0;           // degrees
};

// Packet code 16, the digital radial data array, or 0xAF1F, the run-length
// coded one, whose runs are expanded to one data level per bin.
struct RadialImage {
  std::vector<Level3Radial> radials;
  std::uint16_t first_bin = 0;
  std::uint16_t nbins = 0;
};

using Polyline = std::vector<std::pair<float, float>>;

struct Level3Product {
  std::vector<StormIdMark> storm_ids;
  std::vector<HailMark> hail;
  std::vector<PointFeature> features;
  std::vector<Polyline> tracks;  // linked vectors nested in code-23 packets, 2+ points
  // The lines of the tabular pages (the tabular block, or the pages that stand
  // in place of the symbology block in a tabular-only product), page after page.
  std::optional<std::string> tabular_text;
  // The text packets of the graphic block, one line per packet.
  std::optional<std::string> graphic_text;
  // The text packets (codes 1 and 8) of the symbology block, one line per
  // packet: the note of a null product, the parameters of an accumulation.
  std::optional<std::string> packet_text;
  std::optional<std::string> text;  // printable runs of the whole product, decompressed
  std::optional<RadialImage> radials;
  // Degrees, only on elevation-based products (halfword 29, the elevation
  // number, not zero): on volume-based ones halfword 30 means something else.
  std::optional<float> elevation;
  // The start of the volume scan the product was made from (halfwords 21-23).
  std::optional<std::chrono::sys_seconds> volume_time;
  std::array<std::uint16_t, 16> thresholds{};
  float lat = 0;
  float lon = 0;
  std::uint16_t prod_code = 0;
  std::int16_t height = 0;  // feet, raw
  // Set when the product is cut, or its structure shows damage: a compressed
  // body that fails, a block, layer, page or packet whose length or framing
  // does not hold, marks off the grid or with figures no product writes, text
  // with control bytes. The product holds what was read, and `warning` says
  // what failed and what was left out.
  bool partial = false;
  std::string warning;
};

struct Truncated {
  std::string label;
  std::uint64_t needed = 0;
  std::uint64_t available = 0;
};

struct BadDivider {
  std::int16_t value = 0;
};

using Level3Error = std::variant<Truncated, BadDivider>;

std::string describe(const Level3Error& error);

using Level3Result = std::expected<Level3Product, Level3Error>;

// The whole file as downloaded, optionally behind a WMO header and zlib-compressed.
// Only the fixed fields of the first 120 bytes can make it fail.
Level3Result parse_level3_product(std::span<const std::uint8_t> data);

// The steps of the parser, exposed for their tests.

// Skips the WMO abbreviated heading and the product's own header lines at the
// start of `data`; returns the offset of the first byte past them.
std::size_t strip_wmo_header(std::span<const std::uint8_t> data);

// Inflates back-to-back zlib streams. Nothing when the bytes are not zlib or
// the first stream fails before writing anything (the caller keeps the raw bytes).
std::optional<std::vector<std::uint8_t>> inflate_zlib_streams(std::span<const std::uint8_t> data);

// Printable runs of bytes [start, end), one line per run, trailing blanks and
// empty lines dropped. Absent when fewer than 10 bytes or no printable text.
std::optional<std::string> extract_block_text(std::span<const std::uint8_t> data, std::uint64_t start,
                                              std::uint64_t end);

// The lines of tabular pages starting at `start` (the divider before the page
// count), each line behind its character count and each page closed by -1.
// Stops quietly at the first malformed count (a line longer than 80
// characters, a page past 17 lines); absent when no line was read.
std::optional<std::string> read_tabular_pages(std::span<const std::uint8_t> data, std::uint64_t start,
                                              std::uint64_t end);

// Decodes the symbology block at offset `s` into `product`. Lists keep what was
// decoded before a failure; the error says where the bytes ran out.
std::expected<void, Level3Error> parse_symbology_block(std::span<const std::uint8_t> data, std::uint64_t s,
                                                       Level3Product& product);

// The digital radial data array packet (code 16 or 0xAF1F) at `start`, its
// radials clamped to `limit`.
std::expected<RadialImage, Level3Error> parse_radial_packet(std::span<const std::uint8_t> data,
                                                            std::uint64_t start, std::uint64_t limit);

// The largest decompressed product the parser accepts. A full-resolution
// digital radial product is about 1.4 MB; anything far beyond is not a product.
inline constexpr std::size_t kMaxProductBytes = 32u << 20;

}  // namespace nexrad_level3
