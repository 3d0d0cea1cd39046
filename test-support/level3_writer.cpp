/*
 * Encodes Level III products from single halfwords up to a whole file. Multi-byte numbers go
 * through put16 and put32, so they come out big-endian. The packet functions return finished
 * packets that a caller joins into the layers of a Level3Writer; the block functions add block
 * headers, and build places the blocks behind a 120-byte header that holds their offsets. The two
 * product functions fill a writer and call build. Sizes and counts are narrowed to the width of
 * their fields, so content has to stay within those limits.
 */
#include "test-support/level3_writer.hpp"

#include <cmath>

#include <zlib.h>

#include <stdexcept>
#include <tuple>

namespace test_support {

void put16(ByteVec& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void put32(ByteVec& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v >> 16));
  put16(out, static_cast<std::uint16_t>(v));
}

// The length counts the payload only, not the four bytes of code and length: six bytes of payload
// give a ten-byte packet that states 6.
ByteVec packet(std::uint16_t code, const ByteVec& payload) {
  ByteVec out;
  put16(out, code);
  put16(out, static_cast<std::uint16_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

ByteVec storm_id_packet(const std::vector<std::tuple<std::int16_t, std::int16_t, std::string>>& marks) {
  ByteVec payload;
  for (const auto& [i, j, id] : marks) {
    // The cast keeps the two's complement bits, so a position of -4 is written as 0xFFFC.
    put16(payload, static_cast<std::uint16_t>(i));
    put16(payload, static_cast<std::uint16_t>(j));
    std::string two = id;
    // The id field is exactly two characters wide: "A" becomes "A " and "ABC" is cut to "AB".
    two.resize(2, ' ');
    payload.push_back(static_cast<std::uint8_t>(two[0]));
    payload.push_back(static_cast<std::uint8_t>(two[1]));
  }
  return packet(15, payload);
}

ByteVec hail_packet(const std::vector<std::array<std::int16_t, 5>>& items) {
  ByteVec payload;
  for (const auto& item : items)
    for (auto v : item) put16(payload, static_cast<std::uint16_t>(v));
  return packet(19, payload);
}

ByteVec feature_packet(const std::vector<std::array<std::int16_t, 3>>& items) {
  ByteVec payload;
  for (const auto& [i, j, type] : items) {
    put16(payload, static_cast<std::uint16_t>(i));
    put16(payload, static_cast<std::uint16_t>(j));
    put16(payload, static_cast<std::uint16_t>(type));
    put16(payload, 0);  // attribute
  }
  return packet(20, payload);
}

ByteVec track_packet(const std::vector<std::vector<std::pair<std::int16_t, std::int16_t>>>& lines) {
  ByteVec payload;
  for (const auto& line : lines) {
    ByteVec points;
    for (const auto& [i, j] : line) {
      put16(points, static_cast<std::uint16_t>(i));
      put16(points, static_cast<std::uint16_t>(j));
    }
    // Each line is a complete code 6 packet inside the code 23 payload, so the outer length
    // includes the nested headers: two lines of three points give 2 * (4 + 12) = 32.
    const ByteVec nested = packet(6, points);
    payload.insert(payload.end(), nested.begin(), nested.end());
  }
  return packet(23, payload);
}

// Does not use packet(), because this layout has no byte length after the code: 14 bytes of
// header, then 6 bytes plus data for each radial. nbins goes into the header alone and each radial
// is written at its own length, so the caller keeps the two in step.
ByteVec radial_packet(std::uint16_t first_bin, std::uint16_t nbins, const std::vector<WriterRadial>& radials,
                      std::optional<std::uint16_t> stated_count) {
  ByteVec out;
  put16(out, 16);
  put16(out, first_bin);
  put16(out, nbins);
  put16(out, 0);     // i centre
  put16(out, 0);     // j centre
  put16(out, 1000);  // range scale factor
  // A stated count wins even if it is 0 or differs from the radials that follow, which lets a test
  // build a header that contradicts its data.
  put16(out, stated_count.value_or(static_cast<std::uint16_t>(radials.size())));
  for (const auto& r : radials) {
    put16(out, static_cast<std::uint16_t>(r.data.size()));
    put16(out, static_cast<std::uint16_t>(r.start_tenths));
    put16(out, static_cast<std::uint16_t>(r.delta_tenths));
    out.insert(out.end(), r.data.begin(), r.data.end());
  }
  return out;
}

ByteVec tabular_pages_of(const std::vector<std::vector<std::string>>& pages) {
  ByteVec body;
  put16(body, 0xFFFF);
  put16(body, static_cast<std::uint16_t>(pages.size()));
  for (const auto& page : pages) {
    for (std::string line : page) {
      // Works on a copy of the line. Longer lines are cut, so the fixed count of 80 holds for each
      // of them.
      line.resize(80, ' ');
      put16(body, 80);
      body.insert(body.end(), line.begin(), line.end());
    }
    put16(body, 0xFFFF);
  }
  return body;
}

ByteVec tabular_block(const std::vector<std::vector<std::string>>& pages, const ByteVec& header) {
  const ByteVec body = tabular_pages_of(pages);
  ByteVec out;
  put16(out, 0xFFFF);
  put16(out, 3);
  // The 8 covers the divider, the block id and this length itself. One page of one line has an
  // 88-byte body, so with a 120-byte header the length is 216.
  put32(out, static_cast<std::uint32_t>(body.size() + header.size() + 8));
  out.insert(out.end(), header.begin(), header.end());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

ByteVec text_packet(std::uint16_t code, std::int16_t i, std::int16_t j, const std::string& text) {
  ByteVec payload;
  // Code 8 has one more halfword ahead of the position, so five characters make a payload of 11
  // bytes instead of 9.
  if (code == 8) put16(payload, 1);  // colour level
  put16(payload, static_cast<std::uint16_t>(i));
  put16(payload, static_cast<std::uint16_t>(j));
  payload.insert(payload.end(), text.begin(), text.end());
  return packet(code, payload);
}

ByteVec graphic_block_of(const std::vector<std::vector<std::string>>& pages) {
  ByteVec body;
  std::uint16_t number = 0;
  for (const auto& page : pages) {
    ByteVec packets;
    std::int16_t row = 1;
    for (const auto& line : page) {
      const ByteVec p = text_packet(8, 0, row, line);
      packets.insert(packets.end(), p.begin(), p.end());
      // Lines of a page land on rows 1, 11, 21 and so on; the next page starts at 1 again.
      row = static_cast<std::int16_t>(row + 10);
    }
    put16(body, ++number);
    put16(body, static_cast<std::uint16_t>(packets.size()));
    body.insert(body.end(), packets.begin(), packets.end());
  }
  ByteVec out;
  put16(out, 0xFFFF);
  put16(out, 2);
  // The 10 is the header written here: divider, block id, this length and the page count (2 + 2 +
  // 4 + 2).
  put32(out, static_cast<std::uint32_t>(body.size() + 10));
  put16(out, static_cast<std::uint16_t>(pages.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Each layer gets a divider and a four-byte length, and the block length includes its own ten-byte
// header. One layer of 20 bytes makes a 26-byte body and a stated length of 36.
ByteVec Level3Writer::symbology_block() const {
  ByteVec body;
  for (const auto& layer : layers) {
    put16(body, 0xFFFF);
    put32(body, static_cast<std::uint32_t>(layer.size()));
    body.insert(body.end(), layer.begin(), layer.end());
  }
  ByteVec out;
  put16(out, 0xFFFF);
  put16(out, 1);
  put32(out, static_cast<std::uint32_t>(body.size() + 10));
  put16(out, static_cast<std::uint16_t>(layers.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Sizes all blocks first, because the header in front of them states the total and the offsets.
ByteVec Level3Writer::build() const {
  // An override wins over layers even when it is empty, which leaves the block out.
  ByteVec sym = symbology_override ? *symbology_override : (layers.empty() ? ByteVec{} : symbology_block());
  ByteVec graph = graphic_block.value_or(ByteVec{});
  // Blocks start on halfword boundaries.
  if (sym.size() % 2) sym.push_back(0);
  // Offsets count halfwords, so an odd size would put the next block half a unit off. The added
  // zero is not entered in the block's own length field.
  if (graph.size() % 2) graph.push_back(0);
  // Measured with the default zero header, as the real one is not built yet. Both are 120 bytes,
  // so the size holds for the final block.
  const std::size_t tab_size = tabular_pages ? tabular_block(*tabular_pages).size() : 0;

  const std::uint32_t sym_off = sym.empty() ? 0 : 60;
  // Halfwords from the start of the message, 0 for an absent block: a 36-byte symbology block puts
  // this one at (120 + 36) / 2 = 78.
  const std::uint32_t graph_off = graph.empty() ? 0 : static_cast<std::uint32_t>((120 + sym.size()) / 2);
  const std::uint32_t tab_off =
      tab_size == 0 ? 0 : static_cast<std::uint32_t>((120 + sym.size() + graph.size()) / 2);
  const std::size_t total = 120 + sym.size() + graph.size() + tab_size;

  ByteVec msg;
  put16(msg, message_code.value_or(prod_code));
  put16(msg, 18000);  // date
  put32(msg, 0);      // time
  put32(msg, static_cast<std::uint32_t>(total));
  put16(msg, 1);  // source
  put16(msg, 0);  // destination
  put16(msg, 3);  // blocks
  put16(msg, static_cast<std::uint16_t>(divider));
  put32(msg, static_cast<std::uint32_t>(lat_milli));
  put32(msg, static_cast<std::uint32_t>(lon_milli));
  put16(msg, static_cast<std::uint16_t>(height_ft));
  put16(msg, prod_code);
  while (msg.size() < 40) msg.push_back(0);
  put16(msg, volume_day);
  put32(msg, volume_seconds);
  while (msg.size() < 56) msg.push_back(0);
  put16(msg, elevation_number);
  put16(msg, static_cast<std::uint16_t>(elevation_tenths));
  for (auto t : thresholds) put16(msg, t);
  while (msg.size() < 108) msg.push_back(0);
  put32(msg, sym_off);
  put32(msg, graph_off);
  put32(msg, tab_off);
  // msg is complete at exactly 120 bytes here. An earlier call would copy a partial header and no
  // longer match tab_size.
  const ByteVec tab = tabular_pages ? tabular_block(*tabular_pages, msg) : ByteVec{};

  ByteVec blocks = sym;
  blocks.insert(blocks.end(), graph.begin(), graph.end());
  blocks.insert(blocks.end(), tab.begin(), tab.end());
  // Comes after the header is written, so the total length, like the offsets, describes the
  // uncompressed blocks.
  if (compress_blocks) blocks = compress_blocks(blocks);
  msg.insert(msg.end(), blocks.begin(), blocks.end());

  // The heading lies outside the message and counts in neither the total nor the offsets.
  ByteVec out(wmo_header.begin(), wmo_header.end());
  out.insert(out.end(), msg.begin(), msg.end());
  return out;
}

ByteVec zlib_compress(const ByteVec& in) {
  // size goes in as the buffer's capacity and comes back as the length used. The bound is the
  // worst case, so input that grows under compression still fits.
  uLongf size = compressBound(static_cast<uLong>(in.size()));
  ByteVec out(size);
  if (compress(out.data(), &size, in.data(), static_cast<uLong>(in.size())) != Z_OK)
    throw std::runtime_error("zlib compress failed");
  out.resize(size);
  return out;
}

ByteVec base_reflectivity_product(double lat, double lon, std::uint16_t nbins, std::uint8_t level,
                                  std::uint16_t first_bin,
                                  std::optional<std::chrono::sys_seconds> volume_time) {
  Level3Writer w;
  // Without a volume time unless given one (day 0 reads as none).
  w.volume_day = 0;
  if (volume_time) {
    const auto day = std::chrono::floor<std::chrono::days>(*volume_time);
    // Day 1 is 1970-01-01, whose day count since the epoch is 0, hence the added 1.
    w.volume_day = static_cast<std::uint16_t>(day.time_since_epoch().count() + 1);
    w.volume_seconds = static_cast<std::uint32_t>((*volume_time - day).count());
  }
  w.wmo_header = "SDUS54 KOUN 150709\r\r\nN0BTLX\r\r\n";
  w.prod_code = 153;
  w.lat_milli = static_cast<std::int32_t>(std::lround(lat * 1000));
  w.lon_milli = static_cast<std::int32_t>(std::lround(lon * 1000));
  // Both thresholds are in tenths; -320 is stored as its 16-bit pattern, 0xFEC0.
  w.thresholds[0] = static_cast<std::uint16_t>(-320);
  w.thresholds[1] = 5;
  std::vector<WriterRadial> radials;
  for (int a = 0; a < 360; ++a)
    radials.push_back({static_cast<std::int16_t>(a * 10), 10, std::vector<std::uint8_t>(nbins, level)});
  w.layers = {radial_packet(first_bin, nbins, radials)};
  return w.build();
}

ByteVec tdwr_tilt_product(std::int16_t elevation_tenths, std::uint16_t nbins, std::uint8_t level) {
  Level3Writer w;
  w.wmo_header = "SDUS51 KPHI 011234\r\r\nTZ0PHL\r\r\n";
  w.prod_code = 180;
  w.lat_milli = 39950;
  w.lon_milli = -75069;
  // The volume day is left at the writer's default, so unlike base_reflectivity_product this one
  // carries a volume time.
  w.elevation_tenths = elevation_tenths;
  w.thresholds[0] = static_cast<std::uint16_t>(-320);
  w.thresholds[1] = 5;
  std::vector<WriterRadial> radials;
  for (int a = 0; a < 360; ++a)
    radials.push_back({static_cast<std::int16_t>(a * 10), 10, std::vector<std::uint8_t>(nbins, level)});
  w.layers = {radial_packet(0, nbins, radials)};
  return w.build();
}

}  // namespace test_support
