#include "nexrad-level3/product.hpp"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "nexrad-level3/decompress.hpp"
#include "test-support/data.hpp"
#include "test-support/level3_writer.hpp"

namespace {

using namespace nexrad_level3;
using test_support::ByteVec;
using test_support::Level3Writer;

ByteVec bytes_of(std::string_view s) {
  return ByteVec(s.begin(), s.end());
}

// A literal that holds NUL bytes.
template <std::size_t N>
std::string raw(const char (&s)[N]) {
  return std::string(s, N - 1);
}

ByteVec bzip2(const ByteVec& in) {
  unsigned size = static_cast<unsigned>(in.size() + in.size() / 100 + 600);
  ByteVec out(size);
  EXPECT_EQ(BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size,
                                     const_cast<char*>(reinterpret_cast<const char*>(in.data())),
                                     static_cast<unsigned>(in.size()), 9, 0, 0),
            BZ_OK);
  out.resize(size);
  return out;
}

Level3Product parse_ok(const ByteVec& bytes) {
  auto p = parse_level3_product(bytes);
  if (!p) ADD_FAILURE() << describe(p.error());
  return p.value_or(Level3Product{});
}

std::string error_of(const ByteVec& bytes) {
  auto p = parse_level3_product(bytes);
  return p ? std::string("parsed") : describe(p.error());
}

TEST(Level3Parser, FixedFieldsFailWithTheFieldTheyNeed) {
  Level3Writer w;
  w.wmo_header.clear();
  const ByteVec whole = w.build();
  ASSERT_EQ(whole.size(), 120u);
  struct Case {
    std::size_t length;
    const char* message;
  } cases[] = {
      {0, "message too short: need 18 bytes at message header block, have 0"},
      {17, "message too short: need 18 bytes at message header block, have 17"},
      {19, "message too short: need 2 bytes at pdb divider, have 1"},
      {22, "message too short: need 4 bytes at lat, have 2"},
      {29, "message too short: need 2 bytes at height, have 1"},
      {31, "message too short: need 2 bytes at prod_code, have 1"},
      {40, "message too short: need 2 bytes at threshold, have 0"},
      {60, "message too short: need 2 bytes at threshold, have 0"},
      {61, "message too short: need 2 bytes at threshold, have 1"},
      {75, "message too short: need 2 bytes at threshold, have 1"},
      {92, "message too short: need 4 bytes at sym_off, have 0"},
      {110, "message too short: need 4 bytes at sym_off, have 2"},
      {114, "message too short: need 4 bytes at graph_off, have 2"},
      {119, "message too short: need 4 bytes at tab_off, have 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(error_of(ByteVec(whole.begin(), whole.begin() + c.length)), c.message);
  }
  const auto p = parse_ok(whole);
  EXPECT_FALSE(p.radials);
  EXPECT_TRUE(p.storm_ids.empty());
}

// A damaged divider is read past when the message code still names the
// product; with neither, the bytes are no product header.
TEST(Level3Parser, DividerOrMessageCodeMarksTheHeader) {
  Level3Writer w;
  w.divider = 0;
  w.message_code = 2;
  EXPECT_EQ(error_of(w.build()), "bad product description block (divider 0, expected -1)");
  w.divider = static_cast<std::int16_t>(0x8000);
  EXPECT_EQ(error_of(w.build()), "bad product description block (divider -32768, expected -1)");
  w.message_code.reset();
  const auto p = parse_ok(w.build());
  EXPECT_EQ(p.prod_code, 94);
  EXPECT_NEAR(p.lat, 41.604f, 1e-4f);
  w.divider = -1;
  w.message_code = 2;
  EXPECT_EQ(parse_ok(w.build()).prod_code, 94);  // the divider alone is enough
  const Level3Error e = BadDivider{7};
  EXPECT_EQ(std::get<BadDivider>(e).value, 7);
}

TEST(Level3Parser, DescriptionBlockFields) {
  Level3Writer w;
  w.lat_milli = -33950;
  w.lon_milli = 151200;
  w.height_ft = -12;
  w.prod_code = 135;
  for (int k = 0; k < 16; ++k) w.thresholds[k] = static_cast<std::uint16_t>(1000 + k);
  w.thresholds[15] = 0xFFFF;
  w.elevation_tenths = -5;
  auto p = parse_ok(w.build());
  EXPECT_FLOAT_EQ(p.lat, -33.95f);
  EXPECT_FLOAT_EQ(p.lon, 151.2f);
  EXPECT_EQ(p.height, -12);
  EXPECT_EQ(p.prod_code, 135);
  EXPECT_EQ(p.thresholds[0], 1000);
  EXPECT_EQ(p.thresholds[14], 1014);
  EXPECT_EQ(p.thresholds[15], 0xFFFF);
  ASSERT_TRUE(p.elevation);
  EXPECT_FLOAT_EQ(*p.elevation, -0.5f);
  w.elevation_tenths = 0;
  EXPECT_EQ(parse_ok(w.build()).elevation, 0.0f);
  w.elevation_tenths = 195;
  EXPECT_FLOAT_EQ(*parse_ok(w.build()).elevation, 19.5f);
  // A volume-based product (elevation number 0) has no elevation, whatever halfword 30 holds.
  w.elevation_number = 0;
  EXPECT_FALSE(parse_ok(w.build()).elevation);

  // The volume time: day 1 is 1970-01-01.
  using namespace std::chrono;
  w.volume_day = 18659;
  w.volume_seconds = 39990;
  EXPECT_EQ(parse_ok(w.build()).volume_time, sys_days{2021y / January / 31} + 11h + 6min + 30s);
  w.volume_day = 1;
  w.volume_seconds = 0;
  EXPECT_EQ(parse_ok(w.build()).volume_time, sys_seconds{});
  w.volume_day = 0;  // not set by the producer
  EXPECT_FALSE(parse_ok(w.build()).volume_time);
}

TEST(Level3Parser, WmoHeadingLinesAreSkipped) {
  const std::string body = raw("\x00\x5e rest of the product");
  struct Case {
    std::string head;
    std::size_t skipped;
  } cases[] = {
      {"SDUS53 KLOT 150709\r\r\nN0QLOT\r\r\n", 30},
      // A transmission prefix before the heading.
      {"\x01\r\r\n123 \r\r\nSDUS53 KLOT 150709\r\r\nN0QLOT\r\r\n", 41},
      {"NXUS63 KLOT 150709\r\r\n", 21},
      {"NOUS63 KLOT 150709\r\r\n", 21},
      // No heading letters: printable lines at the start are still skipped.
      {"ABC\r\r\n", 6},
      // 80 characters before CR CR LF is not a heading line.
      {std::string(80, 'A') + "\r\r\n", 0},
      {std::string(79, 'A') + "\r\r\n", 82},
      // Nor is one holding a tab; the first line is still skipped.
      {"SDUS53 KLOT 150709\r\r\nN0Q\tLOT\r\r\n", 21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    const ByteVec all = bytes_of(c.head + body);
    EXPECT_EQ(strip_wmo_header(all), c.skipped);
  }
  // A line after the heading that begins with the zlib byte ends the search.
  EXPECT_EQ(strip_wmo_header(bytes_of("SDUS53 KLOT 150709\r\r\nx\x9c...")), 21u);
  EXPECT_EQ(strip_wmo_header(bytes_of("SDUS53 KLOT 150709\r\r\n")), 21u);
  EXPECT_EQ(strip_wmo_header(ByteVec{}), 0u);
  EXPECT_EQ(strip_wmo_header(bytes_of("\r\r")), 0u);
}

TEST(Level3Parser, HeadingLettersInsideBinaryDataAreNotAHeading) {
  // An uncompressed product without a heading whose tabular text mentions
  // "SDUS" must parse from its first byte.
  Level3Writer w;
  w.wmo_header.clear();
  w.prod_code = 58;
  w.tabular_pages = std::vector<std::vector<std::string>>{{"SEE SDUS32 KTBW 191902", "NEXT LINE"}};
  w.layers = {test_support::storm_id_packet({{4, 8, "A1"}})};
  const auto p = parse_ok(w.build());
  EXPECT_EQ(p.prod_code, 58);
  ASSERT_EQ(p.storm_ids.size(), 1u);
  ASSERT_TRUE(p.tabular_text);
  EXPECT_EQ(*p.tabular_text, "SEE SDUS32 KTBW 191902\nNEXT LINE");
}

TEST(Level3Parser, ConcatenatedZlibStreamsInflateIntoOneProduct) {
  Level3Writer w;
  w.wmo_header.clear();
  w.prod_code = 58;
  w.layers = {test_support::storm_id_packet({{4, -8, "Q7"}})};
  w.tabular_pages = {{"  Q7  100/ 20"}};
  const ByteVec raw = w.build();
  const ByteVec inner_head = bytes_of("SDUS32 KTBW 191902\r\r\nNSTTBW\r\r\n");
  ByteVec plain = inner_head;
  plain.insert(plain.end(), raw.begin(), raw.end());
  const ByteVec first(plain.begin(), plain.begin() + 70), second(plain.begin() + 70, plain.end());

  ByteVec file = bytes_of("SDUS32 KTBW 191902\r\r\nNSTTBW\r\r\n");
  const auto z1 = test_support::zlib_compress(first), z2 = test_support::zlib_compress(second);
  file.insert(file.end(), z1.begin(), z1.end());
  file.insert(file.end(), z2.begin(), z2.end());
  const auto trailer = bytes_of("\r\r\n\x03");
  file.insert(file.end(), trailer.begin(), trailer.end());

  const auto p = parse_ok(file);
  EXPECT_EQ(p.prod_code, 58);
  ASSERT_EQ(p.storm_ids.size(), 1u);
  EXPECT_EQ(p.storm_ids[0].id, "Q7");
  EXPECT_FLOAT_EQ(p.storm_ids[0].y, -2.0f);
  EXPECT_TRUE(p.tabular_text);

  // A third stream that fails before writing anything: the raw bytes are used.
  ByteVec bad = file;
  bad.resize(bad.size() - trailer.size());
  for (std::uint8_t b : {0x78, 0x9c, 0xff, 0xff, 0xff, 0xff}) bad.push_back(b);
  const ByteVec compressed(bad.begin() + 30, bad.end());
  EXPECT_FALSE(inflate_zlib_streams(compressed));
  EXPECT_FALSE(parse_level3_product(bad));  // the compressed bytes are no product

  // A stream cut short keeps what it had decoded.
  ByteVec cut(z1.begin(), z1.end());
  cut.insert(cut.end(), z2.begin(), z2.begin() + z2.size() / 2);
  const auto partial = inflate_zlib_streams(cut);
  ASSERT_TRUE(partial);
  EXPECT_GT(partial->size(), first.size());
  EXPECT_LT(partial->size(), plain.size());
  EXPECT_TRUE(std::equal(first.begin(), first.end(), partial->begin()));
}

TEST(Level3Parser, DecompressionIsCappedAtTheLimitGiven) {
  const ByteVec zeros(200000, 0);
  const auto z = test_support::zlib_compress(zeros);
  ByteVec out;
  const auto stream = inflate_zlib_stream(z, out, 1000);
  EXPECT_FALSE(stream.ok);
  EXPECT_EQ(out.size(), 1000u);
  out.clear();
  EXPECT_TRUE(inflate_zlib_stream(z, out, zeros.size()).ok);
  EXPECT_EQ(out, zeros);

  const auto bz = bzip2(zeros);
  EXPECT_EQ(decompress_bzip2(bz, 1000).size(), 1000u);
  EXPECT_EQ(decompress_bzip2(bz, 1 << 20), zeros);
  // A damaged stream gives what it decoded before the damage, never more.
  ByteVec damaged(bz.begin(), bz.begin() + bz.size() / 2);
  EXPECT_LE(decompress_bzip2(damaged, 1 << 20).size(), zeros.size());
}

TEST(Level3Parser, ZlibBombStopsAtTheProductLimit) {
  const ByteVec big(kMaxProductBytes + 4096, 'A');
  const auto z = test_support::zlib_compress(big);
  const auto out = inflate_zlib_streams(z);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->size(), kMaxProductBytes);
}

TEST(Level3Parser, StormIdHailAndFeaturePackets) {
  Level3Writer w;
  ByteVec layer = test_support::storm_id_packet({{400, -100, "A "}, {-1, 2, "\x01\x02"}, {8, 8, " 7"}});
  const auto hail = test_support::hail_packet({{-4, 4, 30, 10, 2}, {1, 1, 100, 90, 4}});
  layer.insert(layer.end(), hail.begin(), hail.end());
  std::vector<std::array<std::int16_t, 3>> features;
  for (std::int16_t type = 0; type <= 12; ++type)
    features.push_back({type, static_cast<std::int16_t>(-type), type});
  const auto feat = test_support::feature_packet(features);
  layer.insert(layer.end(), feat.begin(), feat.end());
  // An unknown packet in between is skipped by its length.
  const auto other = test_support::packet(8, ByteVec(14, 'x'));
  layer.insert(layer.end(), other.begin(), other.end());
  w.layers = {layer};
  const auto p = parse_ok(w.build());

  ASSERT_EQ(p.storm_ids.size(), 3u);
  EXPECT_EQ(p.storm_ids[0].id, "A");
  EXPECT_FLOAT_EQ(p.storm_ids[0].x, 100.0f);
  EXPECT_FLOAT_EQ(p.storm_ids[0].y, -25.0f);
  EXPECT_EQ(p.storm_ids[1].id, "");
  EXPECT_FLOAT_EQ(p.storm_ids[1].x, -0.25f);
  EXPECT_EQ(p.storm_ids[2].id, "7");

  ASSERT_EQ(p.hail.size(), 2u);
  EXPECT_FLOAT_EQ(p.hail[0].x, -1.0f);
  EXPECT_EQ(p.hail[0].poh, 30);
  EXPECT_EQ(p.hail[0].posh, 10);
  EXPECT_EQ(p.hail[0].hail_size, 2);
  EXPECT_EQ(p.hail[1].poh, 100);

  const char* kinds[] = {"Feature",     "Mesocyclone (ext.)", "Feature", "Mesocyclone", "Feature",
                         "TVS (ext.)",  "ETVS (ext.)",        "TVS",     "ETVS",        "MDA",
                         "MDA (elev.)", "MDA (weak)",         "Feature"};
  ASSERT_EQ(p.features.size(), 13u);
  for (std::size_t k = 0; k < 13; ++k) {
    EXPECT_EQ(p.features[k].kind, kinds[k]) << k;
    EXPECT_FLOAT_EQ(p.features[k].x, 0.25f * static_cast<float>(k));
    EXPECT_FLOAT_EQ(p.features[k].y, -0.25f * static_cast<float>(k));
  }
}

TEST(Level3Parser, TrackPacketsKeepPolylinesOfTwoOrMorePoints) {
  Level3Writer w;
  ByteVec tracks = test_support::track_packet({{{4, 4}}, {{0, 0}, {4, -8}, {8, -16}}});
  // A nested packet of another kind is skipped.
  const auto text = test_support::packet(2, ByteVec(6, 'T'));
  ByteVec nested = test_support::track_packet({{{1, 1}, {2, 2}}});
  // Splice the text packet in front of the linked vector inside the second code-23 packet.
  ByteVec payload(nested.begin() + 4, nested.end());
  payload.insert(payload.begin(), text.begin(), text.end());
  const auto mixed = test_support::packet(23, payload);
  tracks.insert(tracks.end(), mixed.begin(), mixed.end());
  w.layers = {tracks};
  const auto p = parse_ok(w.build());
  ASSERT_EQ(p.tracks.size(), 2u);
  ASSERT_EQ(p.tracks[0].size(), 3u);
  EXPECT_EQ(p.tracks[0][2], std::make_pair(2.0f, -4.0f));
  EXPECT_EQ(p.tracks[1], (Polyline{{0.25f, 0.25f}, {0.5f, 0.5f}}));
}

test_support::WriterRadial radial(std::int16_t start, std::size_t bins, std::uint8_t level) {
  return {start, 10, ByteVec(bins, level)};
}

TEST(Level3Parser, RadialPacketsStopAtTheirLayer) {
  std::vector<test_support::WriterRadial> hundred;
  for (int k = 0; k < 100; ++k) hundred.push_back(radial(static_cast<std::int16_t>(10 * k), 20, 7));
  Level3Writer w;
  w.layers = {test_support::radial_packet(2, 20, hundred, 360)};
  auto p = parse_ok(w.build());
  ASSERT_TRUE(p.radials);
  EXPECT_EQ(p.radials->first_bin, 2);
  EXPECT_EQ(p.radials->nbins, 20);
  ASSERT_EQ(p.radials->radials.size(), 100u);
  EXPECT_FLOAT_EQ(p.radials->radials[99].start_angle, 99.0f);
  EXPECT_FLOAT_EQ(p.radials->radials[99].angle_delta, 1.0f);

  // A later radial packet replaces the earlier one.
  w.layers.push_back(test_support::radial_packet(0, 4, {{-15, 5, ByteVec{1, 2, 3, 4, 5}}}));
  p = parse_ok(w.build());
  ASSERT_TRUE(p.radials);
  ASSERT_EQ(p.radials->radials.size(), 1u);
  EXPECT_FLOAT_EQ(p.radials->radials[0].start_angle, -1.5f);
  EXPECT_FLOAT_EQ(p.radials->radials[0].angle_delta, 0.5f);
  EXPECT_EQ(p.radials->radials[0].data, (ByteVec{1, 2, 3, 4, 5}));

  // A radial whose byte count runs past its layer is cut at the layer end.
  ByteVec cut = test_support::radial_packet(0, 4, {radial(0, 40, 9)});
  cut.resize(cut.size() - 30);
  w.layers = {cut};
  p = parse_ok(w.build());
  ASSERT_TRUE(p.radials);
  ASSERT_EQ(p.radials->radials.size(), 1u);
  EXPECT_EQ(p.radials->radials[0].data.size(), 10u);

  // A later radial packet whose header runs past the data leaves no radials at all.
  ByteVec stub = test_support::radial_packet(0, 4, {});
  stub.resize(8);
  w.layers = {test_support::radial_packet(0, 4, {radial(0, 4, 1)}), stub};
  p = parse_ok(w.build());
  EXPECT_FALSE(p.radials);

  // No radials at all.
  w.layers = {test_support::radial_packet(0, 4, {})};
  p = parse_ok(w.build());
  ASSERT_TRUE(p.radials);
  EXPECT_TRUE(p.radials->radials.empty());
}

TEST(Level3Parser, RadialPacketHeaderPastTheEndFails) {
  const ByteVec packet = test_support::radial_packet(0, 4, {radial(0, 4, 1)});
  auto ok = parse_radial_packet(packet, 0, packet.size());
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->radials.size(), 1u);
  const ByteVec cut(packet.begin(), packet.begin() + 13);
  auto bad = parse_radial_packet(cut, 0, cut.size());
  ASSERT_FALSE(bad);
  EXPECT_EQ(describe(bad.error()), "message too short: need 2 bytes at nradials, have 1");
}

TEST(Level3Parser, DamagedSymbologyKeepsWhatCameBefore) {
  Level3Writer w;
  w.layers = {test_support::storm_id_packet({{4, 4, "B2"}}), test_support::storm_id_packet({{8, 8, "C3"}})};
  ByteVec sym = w.symbology_block();
  // End the block two bytes into the second layer's header.
  sym.resize(10 + 6 + w.layers[0].size() + 2);
  w.symbology_override = sym;
  w.layers.clear();
  const ByteVec file = w.build();
  // The block is the last thing in the product, so the second layer's length is missing.
  const auto p = parse_ok(file);
  ASSERT_EQ(p.storm_ids.size(), 1u);
  EXPECT_EQ(p.storm_ids[0].id, "B2");
  EXPECT_TRUE(p.partial);
  EXPECT_EQ(p.warning,
            "the symbology block is cut short: message too short: need 4 bytes at layer len, have 0");

  Level3Product direct;
  auto err = parse_symbology_block(sym, 0, direct);
  ASSERT_FALSE(err);
  EXPECT_EQ(describe(err.error()), "message too short: need 4 bytes at layer len, have 0");
  EXPECT_EQ(direct.storm_ids.size(), 1u);
}

TEST(Level3Parser, Bzip2SymbologyBlocks) {
  Level3Writer w;
  w.tabular_pages = {{"  TABLE LINE ONE"}};
  w.layers = {test_support::radial_packet(1, 3, {radial(0, 3, 5), radial(10, 3, 6)})};
  w.graphic_block = test_support::graphic_block_of({{"GRAPHIC LINE"}});
  w.compress_blocks = bzip2;
  auto p = parse_ok(w.build());
  ASSERT_TRUE(p.radials);
  EXPECT_EQ(p.radials->radials.size(), 2u);
  EXPECT_EQ(p.radials->radials[1].data, (ByteVec{6, 6, 6}));
  // The block offsets count in the decompressed product.
  EXPECT_EQ(p.tabular_text, "  TABLE LINE ONE");
  EXPECT_EQ(p.graphic_text, "GRAPHIC LINE");
  ASSERT_TRUE(p.text);
  EXPECT_NE(p.text->find("TABLE LINE ONE"), std::string::npos);

  // Corrupt from the first byte after the signature: nothing decodes, nothing
  // fails, and the blocks inside the stream are lost with it.
  w.compress_blocks = [](const ByteVec&) {
    ByteVec corrupt = bytes_of("BZh9");
    corrupt.resize(200, 0x55);
    return corrupt;
  };
  p = parse_ok(w.build());
  EXPECT_FALSE(p.radials);
  EXPECT_TRUE(p.storm_ids.empty());
  EXPECT_FALSE(p.tabular_text);
  EXPECT_FALSE(p.graphic_text);
  EXPECT_EQ(p.prod_code, 94);
  // ...but the product says it is partial, and why.
  EXPECT_TRUE(p.partial);
  EXPECT_TRUE(p.warning.starts_with("the compressed blocks' bzip2 stream is corrupt")) << p.warning;
}

// A compressed body cut short or damaged gives what was read and says so;
// a whole one is no partial product.
TEST(Level3Parser, CutOrDamagedCompressedBodiesMarkTheProductPartial) {
  Level3Writer w;
  w.layers = {test_support::radial_packet(1, 3, {radial(0, 3, 5), radial(10, 3, 6)})};
  w.compress_blocks = bzip2;
  const ByteVec whole = w.build();
  const auto full = parse_ok(whole);
  ASSERT_TRUE(full.radials);
  EXPECT_FALSE(full.partial);
  EXPECT_TRUE(full.warning.empty());
  // The bzip2 body cut in two.
  const ByteVec cut(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>((whole.size() - 120) / 2));
  const auto halved = parse_ok(cut);
  EXPECT_FALSE(halved.radials);
  EXPECT_TRUE(halved.partial);
  EXPECT_EQ(halved.warning, "the compressed blocks' bzip2 stream is cut short");

  // A zlib-wrapped product cut inside its stream.
  Level3Writer plain;
  plain.layers = w.layers;
  const ByteVec product = plain.build();
  ByteVec zipped = test_support::zlib_compress(product);
  zipped.resize(zipped.size() - 6);
  const auto short_zlib = parse_level3_product(zipped);
  ASSERT_TRUE(short_zlib) << describe(short_zlib.error());
  EXPECT_TRUE(short_zlib->partial);
  EXPECT_TRUE(short_zlib->warning.starts_with("zlib stream 1 is cut short")) << short_zlib->warning;
  ByteVec zipped_whole = test_support::zlib_compress(product);
  EXPECT_FALSE(parse_level3_product(zipped_whole)->partial);
}

TEST(Level3Parser, BlockTextKeepsPrintableRuns) {
  const ByteVec data =
      bytes_of(raw("\x01\x02  AB  \x00\x00\x00\x50LINE TWO   \x05\x06\x07\x00\x00   \x01tail"));
  EXPECT_EQ(extract_block_text(data, 0, data.size()), "  AB\nPLINE TWO\ntail");
  EXPECT_EQ(extract_block_text(data, 0, 9), std::nullopt);  // fewer than 10 bytes
  EXPECT_EQ(extract_block_text(data, 0, 10), "  AB");
  EXPECT_EQ(extract_block_text(data, 40, 10'000), std::nullopt);
  EXPECT_EQ(extract_block_text(ByteVec(20, 0), 0, 20), std::nullopt);
  EXPECT_EQ(extract_block_text(ByteVec(20, ' '), 0, 20), std::nullopt);
  // A start past the data never reads outside it.
  EXPECT_EQ(extract_block_text(data, std::uint64_t{1} << 40, ~std::uint64_t{0}), std::nullopt);
}

TEST(Level3Parser, AlphanumericBlocksReadAsTheirOwnLines) {
  Level3Writer w;
  w.prod_code = 58;
  w.graphic_block =
      test_support::graphic_block_of({{" STORM ID   A1   B2", " AZ/RAN   10/ 20"}, {" PAGE TWO"}});
  w.tabular_pages = {{"    STORM POSITION", "", "  A1  252/ 58"}, {"  B2  100/ 10"}};
  auto p = parse_ok(w.build());
  // No character counts, no copy of the description block: the lines as sent,
  // blank ones kept, trailing blanks dropped.
  EXPECT_EQ(p.tabular_text, "    STORM POSITION\n\n  A1  252/ 58\n  B2  100/ 10");
  EXPECT_EQ(p.graphic_text, " STORM ID   A1   B2\n AZ/RAN   10/ 20\n PAGE TWO");

  // Bytes that are not a graphic block (wrong block id) give no graphic text.
  ByteVec not_graphic = test_support::graphic_block_of({{"TEXT"}});
  not_graphic[3] = 9;
  w.graphic_block = not_graphic;
  EXPECT_FALSE(parse_ok(w.build()).graphic_text);

  // Bytes above ASCII read as their Latin-1 characters, in UTF-8; control
  // bytes (C0 and C1) are blanks.
  w.tabular_pages = {
      {"  T 25\xB0"
       "C  \xD7 \x85x\x07y"}};
  w.graphic_block.reset();
  EXPECT_EQ(parse_ok(w.build()).tabular_text,
            "  T 25\xC2\xB0"
            "C  \xC3\x97  x y");
  w.tabular_pages = {{"    STORM POSITION", "", "  A1  252/ 58"}, {"  B2  100/ 10"}};

  // A page cut short keeps the lines before the cut.
  w.graphic_block.reset();
  ByteVec cut = w.build();
  cut.resize(cut.size() - 2 - 40);
  p = parse_ok(cut);
  EXPECT_EQ(p.tabular_text, "    STORM POSITION\n\n  A1  252/ 58");
}

// The one-hour and storm-total precipitation products pad and sometimes
// break their table lines with NUL bytes: each is dropped, so a word keeps
// its letters together and the line its text, whether the NUL stands inside
// a word, between words or at the line's end; other controls stay blanks.
TEST(Level3Parser, ANulInTabularTextIsDropped) {
  using namespace std::string_literals;
  struct Case {
    std::string line, want;
  };
  const std::vector<Case> cases = {
      {"  MAX RAIN\0FALL  1.25 IN"s, "  MAX RAINFALL  1.25 IN"},
      {"\0\0  GAGE BIAS\0 1.00"s, "  GAGE BIAS 1.00"},
      {"  ACCUM 0.75\0\0\0\0\0\0"s, "  ACCUM 0.75"},
      {"  ACCUM\t0.75\0\x07"s, "  ACCUM 0.75"},
      {"\0\0\0"s, ""},
  };
  for (const std::uint16_t code : {std::uint16_t{78}, std::uint16_t{80}}) {
    for (const auto& c : cases) {
      SCOPED_TRACE("code " + std::to_string(code) + " want `" + c.want + "`");
      Level3Writer w;
      w.prod_code = code;
      w.tabular_pages = {{"  PRECIPITATION", c.line, "END"}};
      const auto p = parse_ok(w.build());
      EXPECT_EQ(p.tabular_text, "  PRECIPITATION\n" + c.want + "\nEND");
    }
  }
}

TEST(Level3Parser, TabularOnlyProductsHoldPagesInPlaceOfTheSymbology) {
  Level3Writer w;
  w.prod_code = 62;
  w.symbology_override = test_support::tabular_pages_of({{"     STORM STRUCTURE", "     D6      120/ 63"}});
  EXPECT_EQ(parse_ok(w.build()).tabular_text, "     STORM STRUCTURE\n     D6      120/ 63");
  // Any product whose block at the symbology offset is not a symbology block.
  w.prod_code = 82;
  w.symbology_override = test_support::tabular_pages_of({{"LINE"}, {"A"}, {"B"}});
  EXPECT_EQ(parse_ok(w.build()).tabular_text, "LINE\nA\nB");
}

TEST(Level3Parser, TextVortexAndRunLengthPackets) {
  Level3Writer w;
  ByteVec layer = test_support::text_packet(1, 7, 9, "No precipitation detected since 5/7/2021 22:28 Z");
  for (const auto& part : {test_support::text_packet(8, 0, 20, "SECOND  "),
                           test_support::packet(12, {0x01, 0x63, 0x00, 0x66, 0xFF, 0xFC, 0x00, 0x08}),
                           test_support::packet(26, {0x00, 0x04, 0x00, 0x08})})
    layer.insert(layer.end(), part.begin(), part.end());
  // Run-length radials: 3 bins; the second radial's runs overflow its bins.
  ByteVec runs;
  test_support::put16(runs, 0xAF1F);
  for (std::uint16_t v : {0, 3, 0, 0, 999, 2}) test_support::put16(runs, v);
  for (std::uint16_t v : {1, 2600, 10}) test_support::put16(runs, v);
  runs.insert(runs.end(), {0x25, 0x13});
  for (std::uint16_t v : {1, 2610, 10}) test_support::put16(runs, v);
  runs.insert(runs.end(), {0x4F, 0x00});
  w.layers = {layer, runs};
  const auto p = parse_ok(w.build());
  EXPECT_EQ(p.packet_text, "No precipitation detected since 5/7/2021 22:28 Z\nSECOND");
  ASSERT_EQ(p.features.size(), 3u);
  EXPECT_EQ(p.features[0].kind, "TVS");
  EXPECT_FLOAT_EQ(p.features[0].x, 88.75f);
  EXPECT_FLOAT_EQ(p.features[0].y, 25.5f);
  EXPECT_FLOAT_EQ(p.features[1].x, -1.0f);
  EXPECT_EQ(p.features[2].kind, "ETVS");
  ASSERT_TRUE(p.radials);
  EXPECT_EQ(p.radials->nbins, 3);
  ASSERT_EQ(p.radials->radials.size(), 2u);
  EXPECT_EQ(p.radials->radials[0].data, (ByteVec{5, 5, 3}));
  EXPECT_FLOAT_EQ(p.radials->radials[0].start_angle, 260.0f);
  EXPECT_EQ(p.radials->radials[1].data, (ByteVec{15, 15, 15}));
  EXPECT_FLOAT_EQ(p.radials->radials[1].angle_delta, 1.0f);
}

TEST(Level3Parser, HugeOffsetsAreHarmless) {
  Level3Writer w;
  ByteVec bytes = w.build();
  // sym_off, graph_off and tab_off at 0xFFFFFFFF halfwords.
  for (std::size_t k = 30 + 108; k < 30 + 120; ++k) bytes[k] = 0xFF;
  const auto p = parse_ok(bytes);
  EXPECT_FALSE(p.radials);
  EXPECT_FALSE(p.graphic_text);
  EXPECT_FALSE(p.tabular_text);
  EXPECT_TRUE(p.text);
}

std::vector<std::uint8_t> product_slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Cut-off and bit-damaged real products must parse or fail cleanly; under the
// sanitizers any read outside the buffer aborts the test.
TEST(Level3Parser, TruncatedAndDamagedRealProductsFailCleanly) {
  GUSTLINE_REQUIRE_DATA(dir, "level3");
  std::mt19937 rng(1234);
  for (const char* name : {"TBW_NST_2021_04_19_19_02", "LOT_NMD_2021_06_21_04_22_17",
                           "TBW_NHI_2021_04_19_19_02", "LOT_HHC_2021_01_31_11_06_30", "sn.0011"}) {
    SCOPED_TRACE(name);
    const auto bytes = product_slurp(dir / name);
    for (std::size_t n = 0; n < bytes.size(); n += (n < 200 ? 1 : 37)) {
      const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + n);
      auto p = parse_level3_product(cut);
      if (n < 150) {
        EXPECT_FALSE(p) << n;
      }
    }
    for (int round = 0; round < 200; ++round) {
      auto damaged = bytes;
      for (int k = 0; k < 8; ++k) damaged[rng() % damaged.size()] = static_cast<std::uint8_t>(rng());
      (void)parse_level3_product(damaged);
    }
  }
  // The same for a zlib-compressed product: damaged streams, cut streams.
  const auto nst = product_slurp(dir / "TBW_NST_2021_04_19_19_02");
  ByteVec zipped = bytes_of("SDUS32 KTBW 191902\r\r\nNSTTBW\r\r\n");
  const auto z = test_support::zlib_compress(nst);
  zipped.insert(zipped.end(), z.begin(), z.end());
  ASSERT_TRUE(parse_level3_product(zipped));
  EXPECT_EQ(parse_level3_product(zipped)->storm_ids.size(), 24u);
  for (int round = 0; round < 300; ++round) {
    auto damaged = zipped;
    damaged.resize(31 + rng() % (damaged.size() - 31));
    for (int k = 0; k < 4; ++k)
      damaged[30 + rng() % (damaged.size() - 30)] = static_cast<std::uint8_t>(rng());
    (void)parse_level3_product(damaged);
  }
}

}  // namespace

namespace {

// A storm tracking product with every block: a layer of a storm id, hail, a
// point feature and a track; two graphic pages; two tabular pages.
Level3Writer storm_product() {
  Level3Writer w;
  w.prod_code = 58;
  ByteVec layer = test_support::storm_id_packet({{400, -100, "A1"}});
  for (const auto& part : {test_support::hail_packet({{400, -100, 30, 10, 0}}),
                           test_support::feature_packet({{8, 8, 9}}),
                           test_support::track_packet({{{400, -100}, {390, -90}}})})
    layer.insert(layer.end(), part.begin(), part.end());
  w.layers = {layer};
  w.graphic_block = test_support::graphic_block_of({{" STORM ID  A1"}, {" DBZM HGT  50 9.9"}});
  w.tabular_pages = {{"  STORM POSITION", "  A1  100/ 10"}, {"  ADAPTATION"}};
  return w;
}

void put16_at(ByteVec& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}
std::uint32_t u32_at(const ByteVec& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

}  // namespace

// Damage whose framing or form the structure shows: each case is partial and
// its warning says what failed; the whole product is not.
TEST(Level3Parser, StructuralDamageMarksThePartialProductAndSaysWhat) {
  const Level3Writer whole_writer = storm_product();
  const ByteVec whole = whole_writer.build();
  const Level3Product read_whole = parse_ok(whole);
  ASSERT_FALSE(read_whole.partial) << read_whole.warning;
  ASSERT_EQ(read_whole.storm_ids.size(), 1u);
  ASSERT_EQ(read_whole.hail.size(), 1u);
  ASSERT_EQ(read_whole.features.size(), 1u);
  ASSERT_EQ(read_whole.tracks.size(), 1u);
  ASSERT_TRUE(read_whole.graphic_text && read_whole.tabular_text);

  const std::size_t h = whole_writer.wmo_header.size();
  const std::size_t sym = h + 120, layer = sym + 10, packets = layer + 6;
  const std::size_t hail = packets + 10, feature = hail + 14, track = feature + 12;
  const std::size_t graphic = h + 2 * u32_at(whole, h + 112), tabular = h + 2 * u32_at(whole, h + 116);
  const std::size_t pages = tabular + 8 + 120;
  struct Case {
    const char* what;
    std::function<void(ByteVec&)> damage;
    const char* said;
  };
  const Case cases[] = {
      {"storm id length", [&](ByteVec& b) { put16_at(b, packets + 2, 4); b[packets + 8] = 0; },
       "the storm id packet at byte"},
      {"storm id characters", [&](ByteVec& b) { b[packets + 8] = 0x01; }, "is no storm identifier"},
      {"storm id off the grid", [&](ByteVec& b) { put16_at(b, packets + 4, 0x4000); },
       "lies off the product's grid"},
      {"hail figure", [&](ByteVec& b) { put16_at(b, hail + 8, 300); }, "holds figures no hail has (300%"},
      {"feature kind", [&](ByteVec& b) { put16_at(b, feature + 8, 40); }, "is of no known kind (40)"},
      {"nested track packet", [&](ByteVec& b) { put16_at(b, track + 6, 200); },
       "holds a damaged packet at byte"},
      {"layer divider", [&](ByteVec& b) { b[layer] = 0; }, "the divider of symbology layer 1"},
      {"layer count", [&](ByteVec& b) { put16_at(b, sym + 8, 0); }, "the symbology block gives 0 layers"},
      {"symbology length", [&](ByteVec& b) { b[sym + 7] += 2; }, "the symbology block gives"},
      {"graphic page number", [&](ByteVec& b) { put16_at(b, graphic + 10, 5); }, "is numbered 5"},
      {"graphic length", [&](ByteVec& b) { b[graphic + 7] += 4; }, "the graphic block gives"},
      {"graphic block id", [&](ByteVec& b) { b[graphic + 3] = 7; }, "no graphic block at its offset"},
      {"tabular block id", [&](ByteVec& b) { b[tabular + 3] = 7; }, "no tabular block at its offset"},
      {"line length", [&](ByteVec& b) { put16_at(b, pages + 4, 81); }, "(a line of 81 characters)"},
      {"page count", [&](ByteVec& b) { put16_at(b, pages + 2, 3); }, "tabular page 3 of 3 breaks off"},
      {"tabular length", [&](ByteVec& b) { b[tabular + 7] += 2; }, "the tabular block gives"},
      {"control byte in a line", [&](ByteVec& b) { b[pages + 6] = 0x07; },
       "line 1 of page 1 of the tabular pages holds control bytes"},
      {"control byte in a text packet", [&](ByteVec& b) { b[graphic + 10 + 4 + 10] = 0x1B; },
       "of the graphic block holds control bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ByteVec damaged = whole;
    c.damage(damaged);
    const auto p = parse_ok(damaged);
    EXPECT_TRUE(p.partial);
    EXPECT_NE(p.warning.find(c.said), std::string::npos) << p.warning;
  }
  // A page of more than 17 lines.
  Level3Writer long_page = storm_product();
  long_page.tabular_pages = {std::vector<std::string>(18, "  LINE")};
  const auto p = parse_ok(long_page.build());
  EXPECT_TRUE(p.partial);
  EXPECT_NE(p.warning.find("tabular page 1 of 1 breaks off at byte"), std::string::npos) << p.warning;
  EXPECT_NE(p.warning.find("(a line past the 17th)"), std::string::npos) << p.warning;
}
