// Every real product under ../shared/data/level3 parses, with header fields,
// packet counts and sample values checked against an independent reading of
// the bytes (a short Python walk of the same blocks, run once by hand).

#include <gtest/gtest.h>

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numeric>

#include "nexrad-level3/product.hpp"
#include "test-support/data.hpp"

namespace {

using nexrad_level3::Level3Product;

// Copies the file byte for byte: binary mode and istreambuf_iterator keep the carriage returns and
// blanks that formatted reads would change or skip. The iterators can't convert to bytes, so the
// braces pick the range constructor rather than a two-element list. A file that does not open
// raises nothing here and comes back as an empty vector.
std::vector<std::uint8_t> real_products_slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One row of the table that the tests loop over. Rows are filled by position, so a new member must
// go in the same place in each row. A count of 0 is a check too: the parser must find no such
// mark.
struct Expect {
  const char* file;
  std::uint16_t prod_code;
  float lat, lon;
  std::int16_t height;
  // Empty means the parser must report no elevation at all, which differs from reporting 0. The
  // optional is compared with plain equality, which works because 0.5 is exact in a float.
  std::optional<float> elevation;
  std::size_t storm_ids, hail, features, tracks;
  std::optional<std::size_t> radials;  // radial count when the product has a digital radial array
  // Whether the graphic and the tabular text are present; their wording is checked in a later
  // test.
  bool graphic, tabular;
};

const Expect kProducts[] = {
    {"JAX_NST_2021_04_11_19_37_00", 58, 30.485f, -81.702f, 159, {}, 7, 0, 0, 2, {}, true, true},
    {"KBYX_NSS_2022_01_16_09_31", 62, 24.597f, -81.703f, 89, {}, 0, 0, 0, 0, {}, false, true},
    {"KCAE_NSS_2022_01_16_09_31", 62, 33.949f, -81.119f, 344, {}, 0, 0, 0, 0, {}, false, true},
    {"KDGX_NST_2022_01_16_09_31", 58, 32.280f, -89.984f, 609, {}, 8, 0, 0, 6, {}, true, true},
    {"KFFC_NSS_2022_01_16_09_31", 62, 33.363f, -84.566f, 972, {}, 0, 0, 0, 0, {}, false, true},
    {"LOT_DAA_2021_02_28_12_14_47", 170, 41.604f, -88.085f, 760, {}, 0, 0, 0, 0, 360, false, false},
    // A one-hour accumulation with nothing to show: a text packet, no radials.
    // Volume-based: halfword 30 holds 5, which is no elevation.
    {"LOT_DAA_2021_05_08_03_40_29", 170, 41.604f, -88.085f, 760, {}, 0, 0, 0, 0, {}, false, false},
    // Its tabular offset counts in the decompressed product, past the end of the file.
    {"LOT_DTA_2021_02_28_15_05_33", 172, 41.604f, -88.085f, 760, {}, 0, 0, 0, 0, 360, false, true},
    {"LOT_HHC_2021_01_31_11_06_30", 177, 41.604f, -88.085f, 760, {}, 0, 0, 0, 0, 360, false, false},
    {"LOT_N0H_2021_01_31_11_06_30", 165, 41.604f, -88.085f, 760, 0.5f, 0, 0, 0, 0, 360, false, false},
    // Run-length radials (packet AF1F).
    {"LOT_N0S_2021_01_31_11_06_30", 56, 41.604f, -88.085f, 760, 0.5f, 0, 0, 0, 0, 360, false, false},
    {"LOT_N1P_2021_01_31_11_06_30", 78, 41.604f, -88.085f, 760, {}, 0, 0, 0, 0, 360, false, true},
    {"LOT_NMD_2021_06_21_04_22_17", 141, 41.604f, -88.085f, 760, {}, 0, 0, 25, 12, {}, true, true},
    {"LOT_NTP_2021_01_31_11_06_30", 80, 41.604f, -88.085f, 760, {}, 0, 0, 0, 0, 360, false, true},
    {"SDUS53_KLOT_150709", 94, 41.604f, -88.085f, 760, 0.5f, 0, 0, 0, 0, 360, false, false},
    {"SRX_NST_2021_03_25_02_54_45", 58, 35.290f, -94.362f, 737, {}, 28, 0, 0, 22, {}, true, true},
    {"TBW_NHI_2021_04_19_19_02", 59, 27.705f, -82.402f, 122, {}, 7, 24, 0, 0, {}, true, true},
    {"TBW_NSS_2021_04_19_19_02", 62, 27.705f, -82.402f, 122, {}, 0, 0, 0, 0, {}, false, true},
    {"TBW_NST_2021_04_19_19_02", 58, 27.705f, -82.402f, 122, {}, 24, 0, 0, 21, {}, true, true},
    {"sn.0011", 61, 40.150f, -89.337f, 730, {}, 1, 0, 1, 0, {}, true, true},
};

// Reports a parse error without stopping the caller, which then goes on with a default product.
// Callers therefore assert that an optional is set or that a size is right before they index into
// a result.
Level3Product parse_file(const std::filesystem::path& path) {
  const auto bytes = real_products_slurp(path);
  auto product = nexrad_level3::parse_level3_product(bytes);
  if (!product) ADD_FAILURE() << path << ": " << nexrad_level3::describe(product.error());
  return product.value_or(Level3Product{});
}

TEST(Level3RealProducts, EveryProductParsesWithItsHeaderAndPacketCounts) {
  GUSTLINE_REQUIRE_DATA(dir, "level3");
  for (const auto& e : kProducts) {
    // The expectations below share their lines between all products, so the trace is what names
    // the failing file.
    SCOPED_TRACE(e.file);
    const auto p = parse_file(dir / e.file);
    EXPECT_EQ(p.prod_code, e.prod_code);
    // The latitude and longitude are decimal fractions with no exact float form, so the comparison
    // allows a few units in the last place.
    EXPECT_FLOAT_EQ(p.lat, e.lat);
    EXPECT_FLOAT_EQ(p.lon, e.lon);
    EXPECT_EQ(p.height, e.height);
    EXPECT_EQ(p.elevation, e.elevation);
    EXPECT_EQ(p.storm_ids.size(), e.storm_ids);
    EXPECT_EQ(p.hail.size(), e.hail);
    EXPECT_EQ(p.features.size(), e.features);
    EXPECT_EQ(p.tracks.size(), e.tracks);
    EXPECT_EQ(p.radials.has_value(), e.radials.has_value());
    // The line above has already failed if just one side has radials. The guard keeps that case
    // from dereferencing an empty optional.
    if (p.radials && e.radials) {
      EXPECT_EQ(p.radials->radials.size(), *e.radials);
    }
    EXPECT_EQ(p.graphic_text.has_value(), e.graphic);
    EXPECT_EQ(p.tabular_text.has_value(), e.tabular);
    EXPECT_TRUE(p.text.has_value());
    EXPECT_FALSE(p.partial) << p.warning;
    // A track is a line through positions, so it needs at least two points.
    for (const auto& line : p.tracks) EXPECT_GE(line.size(), 2u);
  }
}

// One damaged header byte, as a byte reader reads past it: a heading
// character above ASCII, or the description block's divider. The product
// reads as before.
TEST(Level3RealProducts, OneDamagedHeaderByteStillReads) {
  GUSTLINE_REQUIRE_DATA(dir, "level3");
  for (const auto& e : kProducts) {
    const auto bytes = real_products_slurp(dir / e.file);
    // The result is used as an index: the product's own header starts at this byte, and fixed
    // offsets such as heading + 18 count from here.
    const std::size_t heading = nexrad_level3::strip_wmo_header(bytes);
    // Keeps byte 8, damaged below, inside the heading and out of the product.
    ASSERT_GT(heading, 12u) << e.file;
    struct Damage {
      const char* what;
      // Index from the start of the file, heading included, so the divider entries add the
      // heading's length themselves.
      std::size_t at;
      std::uint8_t value;
    };
    // The message header takes 18 bytes, so the divider's two bytes are at 18 and 19. They are
    // broken one at a time, which leaves the other byte as it was.
    for (const Damage& d : {Damage{"heading character", 8, 0xB5}, Damage{"divider", heading + 18, 0x00},
                            Damage{"divider", heading + 19, 0x7F}}) {
      SCOPED_TRACE(testing::Message() << e.file << ", " << d.what);
      // A fresh copy for each case, so that one case's damage does not carry over into the next.
      auto damaged = bytes;
      damaged[d.at] = d.value;
      const auto p = nexrad_level3::parse_level3_product(damaged);
      // Fatal on purpose: the lines below dereference p.
      ASSERT_TRUE(p) << nexrad_level3::describe(p.error());
      EXPECT_EQ(p->prod_code, e.prod_code);
      EXPECT_FLOAT_EQ(p->lat, e.lat);
      EXPECT_FLOAT_EQ(p->lon, e.lon);
      EXPECT_EQ(p->radials.has_value(), e.radials.has_value());
      EXPECT_EQ(p->storm_ids.size(), e.storm_ids);
    }
  }
}

// A NUL anywhere in the WMO heading, or a broken end of its first line, hides
// where the heading ends; the product is found by its own header and reads
// as before.
TEST(Level3RealProducts, ADamagedHeadingStillReads) {
  GUSTLINE_REQUIRE_DATA(dir, "level3");
  std::size_t cases = 0;
  for (const auto& e : kProducts) {
    const auto bytes = real_products_slurp(dir / e.file);
    // The undamaged reading is the reference for the volume time and the partial flag, which the
    // table does not hold.
    const Level3Product whole = parse_file(dir / e.file);
    const auto line_end = std::search(bytes.begin(), bytes.begin() + 64, std::begin("\r\r\n"),
                                      std::begin("\r\r\n") + 3);
    // The search returns the end of its window when it finds nothing, so this stops before a wrong
    // position is used.
    ASSERT_NE(line_end, bytes.begin() + 64) << e.file;
    // Index of the first carriage return. The line end is then the three bytes eol, eol + 1 and
    // eol + 2.
    const auto eol = static_cast<std::size_t>(line_end - bytes.begin());
    std::vector<std::pair<std::size_t, std::uint8_t>> damage;
    // Positions 4 to 26 inclusive make 23 cases. With the three from the next loop and the one
    // after it, each product gets 27.
    for (std::size_t at = 4; at <= 26; ++at) damage.emplace_back(at, 0x00);
    for (std::size_t at = eol; at < eol + 3; ++at) damage.emplace_back(at, 'X');
    // Turns CR CR LF into CR LF LF, so a line feed still comes but one byte early.
    damage.emplace_back(eol + 1, '\n');
    for (const auto& [at, value] : damage) {
      // The value is widened to int because a stream would print a uint8_t as a character, and a
      // NUL would not show.
      SCOPED_TRACE(testing::Message() << e.file << ", byte " << at << " = " << int{value});
      auto damaged = bytes;
      damaged[at] = value;
      const auto p = nexrad_level3::parse_level3_product(damaged);
      ASSERT_TRUE(p) << nexrad_level3::describe(p.error());
      EXPECT_EQ(p->prod_code, e.prod_code);
      EXPECT_FLOAT_EQ(p->lat, e.lat);
      EXPECT_EQ(p->volume_time, whole.volume_time);
      EXPECT_EQ(p->radials.has_value(), e.radials.has_value());
      EXPECT_EQ(p->storm_ids.size(), e.storm_ids);
      EXPECT_EQ(p->features.size(), e.features);
      EXPECT_EQ(p->tabular_text.has_value(), e.tabular);
      // Compared with the whole reading, so damage to the heading alone must not make a product
      // count as partial.
      EXPECT_EQ(p->partial, whole.partial);
      ++cases;
    }
  }
  // With the 20 rows of the table this is 540. The exact count shows that each damage position was
  // reached for each product.
  EXPECT_EQ(cases, std::size(kProducts) * 27);
}

// A damaged block offset loses that block; the product says so instead of
// reading as whole with the image or text missing.
TEST(Level3RealProducts, ADamagedBlockOffsetMarksTheProductPartial) {
  GUSTLINE_REQUIRE_DATA(dir, "level3");
  std::size_t cases = 0;
  for (const auto& e : kProducts) {
    const auto bytes = real_products_slurp(dir / e.file);
    const std::size_t h = nexrad_level3::strip_wmo_header(bytes);
    // The three offsets fill bytes 108 to 119 of the product, so 120 bytes must be there before
    // they are read or overwritten.
    if (bytes.size() < h + 120 || bytes[h] == 0x78) continue;  // wrapped whole in zlib: offsets not at hand
    struct Offset {
      const char* block;
      // Counts from the start of the product, not of the file. Each offset is a 32-bit big-endian
      // number of halfwords.
      std::size_t at;
    };
    for (const Offset& o : {Offset{"symbology", 108}, Offset{"graphic", 112}, Offset{"tabular", 116}}) {
      const std::size_t at = h + o.at;
      // The OR is zero just when all four bytes are zero, which is how a product marks a block it
      // does not have.
      if ((bytes[at] | bytes[at + 1] | bytes[at + 2] | bytes[at + 3]) == 0) continue;  // no such block
      // Past the end for every block; into the message header for the symbology.
      for (const std::uint32_t halfwords : {0x7FFFFFF0u, 5u}) {
        // (Storm structure products point it at bare tabular pages, which have no
        // marks to tell a wrong place by.)
        if (halfwords == 5u && (std::string_view(o.block) != "symbology" || e.prod_code == 62)) continue;
        // An offset of 5 halfwords is byte 10, inside the 18-byte message header. 0x7FFFFFF0
        // halfwords is nearly 4 GiB, past the end of these files.
        SCOPED_TRACE(testing::Message() << e.file << ", " << o.block << " offset " << halfwords);
        auto damaged = bytes;
        // Writes the number high byte first: k = 0 shifts by 24 and k = 3 by 0, so 5 becomes 00 00
        // 00 05.
        for (int k = 0; k < 4; ++k) damaged[at + k] = static_cast<std::uint8_t>(halfwords >> (24 - 8 * k));
        const auto p = nexrad_level3::parse_level3_product(damaged);
        ASSERT_TRUE(p) << nexrad_level3::describe(p.error());
        EXPECT_TRUE(p->partial);
        // The warning has to name the block that was lost, so the names in the list above must
        // match the parser's wording.
        EXPECT_NE(p->warning.find(o.block), std::string::npos) << p->warning;
        ++cases;
      }
    }
  }
  // A floor rather than an exact count, because the skips above depend on the files. It keeps the
  // test from passing when nearly everything was skipped.
  EXPECT_GE(cases, 30u);
}

TEST(Level3RealProducts, DigitalRadialArraysDecodeFromBzip2Blocks) {
  GUSTLINE_REQUIRE_DATA(dir, "level3");
  struct Case {
    const char* file;
    std::uint16_t first_bin, nbins;
    float first_start, last_start;
    std::uint64_t sum;  // of every data level of every radial
  };
  const Case cases[] = {
      {"SDUS53_KLOT_150709", 0, 460, 272.0f, 271.0f, 3385053},
      {"LOT_DAA_2021_02_28_12_14_47", 0, 920, 0.0f, 359.0f, 1845143},
      {"LOT_DTA_2021_02_28_15_05_33", 0, 920, 0.0f, 359.0f, 1902898},
      {"LOT_HHC_2021_01_31_11_06_30", 0, 920, 0.0f, 359.0f, 3989160},
      {"LOT_N0H_2021_01_31_11_06_30", 0, 1200, 26.0f, 25.0f, 6642950},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto p = parse_file(dir / c.file);
    // Fatal, since the image is dereferenced on the next line.
    ASSERT_TRUE(p.radials);
    const auto& img = *p.radials;
    EXPECT_EQ(img.first_bin, c.first_bin);
    EXPECT_EQ(img.nbins, c.nbins);
    ASSERT_EQ(img.radials.size(), 360u);
    // The first radial need not point north. In SDUS53_KLOT_150709 they run from 272 up through
    // 359, on from 0, and end at 271, next to where they began.
    EXPECT_FLOAT_EQ(img.radials.front().start_angle, c.first_start);
    EXPECT_FLOAT_EQ(img.radials.back().start_angle, c.last_start);
    std::uint64_t sum = 0;
    double sweep = 0;  // the radials cover the circle once
    for (const auto& r : img.radials) {
      // Widths are near one degree but not exactly so. These bounds alone would let 360 radials
      // cover anything from 288 to 432 degrees, hence the check on their total below.
      EXPECT_GE(r.angle_delta, 0.8f);
      EXPECT_LE(r.angle_delta, 1.2f);
      sweep += r.angle_delta;
      EXPECT_EQ(r.data.size(), c.nbins);
      // The running sum is passed in as the start value, so it carries on from radial to radial.
      // Its 64-bit type is also the type the addition uses, so byte values do not wrap at 256.
      sum = std::accumulate(r.data.begin(), r.data.end(), sum);
    }
    EXPECT_EQ(sum, c.sum);
    EXPECT_NEAR(sweep, 360.0, 0.5);
  }
  const auto n0q = parse_file(dir / "SDUS53_KLOT_150709");
  // The sum would be the same if levels changed places, so a few are also compared by position.
  const auto& r0 = n0q.radials->radials[0].data;
  EXPECT_EQ(std::vector<std::uint8_t>(r0.begin(), r0.begin() + 8),
            (std::vector<std::uint8_t>{0, 0, 71, 76, 66, 69, 78, 58}));
  // Bins 50 to 53 of a radial well into the array, which would differ if the decoder had slipped
  // by a byte in an earlier one.
  const auto& r100 = n0q.radials->radials[100].data;
  EXPECT_EQ(std::vector<std::uint8_t>(r100.begin() + 50, r100.begin() + 54),
            (std::vector<std::uint8_t>{57, 68, 66, 56}));
  // Digital reflectivity: minimum -32.0 dBZ, increment 0.5, 254 levels.
  EXPECT_EQ(n0q.thresholds[0], 65216);
  // The threshold words are kept as unsigned 16-bit numbers. 65216 is 65536 - 320, so as a signed
  // word it is -320 tenths, or -32.0; 5 tenths is the step of 0.5.
  EXPECT_EQ(n0q.thresholds[1], 5);
  EXPECT_EQ(n0q.thresholds[2], 254);
}

// Line counts, character totals and one line of each block as a separate
// reader of the page and packet layouts gives them.
TEST(Level3RealProducts, AlphanumericPagesReadAsTheProductsOwnLines) {
  GUSTLINE_REQUIRE_DATA(dir, "level3");
  struct Case {
    const char* file;
    // Characters are counted without the newlines that separate the lines.
    std::size_t tab_lines, tab_chars;
    const char* tab_line;  // the second line that is not blank
    // 0 means that the product must have no graphic text at all; graphic_line is then unused.
    std::size_t graphic_lines;
    const char* graphic_line;  // the second
  };
  const Case cases[] = {
      {"JAX_NST_2021_04_11_19_37_00", 29, 1549,
       "     RADAR ID 383  DATE/TIME 04:11:21/19:35:10   NUMBER OF STORM CELLS   7", 10,
       " AZ/RAN    273/156   140/223   263/160   188/ 95   181/ 86    96/ 98"},
      {"KDGX_NST_2022_01_16_09_31", 37, 1989,
       "     RADAR ID 855  DATE/TIME 01:16:22/09:15:21   NUMBER OF STORM CELLS   8", 10,
       " AZ/RAN     53/ 75    22/ 38    26/ 32    19/ 13    79/ 55    17/ 60"},
      {"SRX_NST_2021_03_25_02_54_45", 71, 4309,
       "     RADAR ID 825  DATE/TIME 03:25:21/02:54:45   NUMBER OF STORM CELLS  28", 25,
       " AZ/RAN    244/125   177/ 82   193/107   226/184   294/ 38   177/ 69"},
      {"TBW_NST_2021_04_19_19_02", 60, 3629,
       "     RADAR ID 552  DATE/TIME 04:19:21/19:02:24   NUMBER OF STORM CELLS  24", 20,
       " AZ/RAN    120/ 63   165/ 83   190/ 94    78/100   109/159   125/138"},
      {"TBW_NHI_2021_04_19_19_02", 64, 3523,
       "     RADAR ID 552   DATE/TIME 04:19:21/19:02:24   NUMBER OF STORM CELLS  24", 20,
       "  AZ/RAN          78/100  120/ 63  190/ 94  152/ 79  114/ 97  194/106"},
      {"TBW_NSS_2021_04_19_19_02", 84, 5163,
       "     RADAR ID 552   DATE/TIME 04:19:21/19:02:24   NUMBER OF STORM CELLS  24", 0, ""},
      // The bias source's word holds a NUL ("OL\0T"), which is dropped.
      {"LOT_N1P_2021_01_31_11_06_30", 39, 2721,
       "          GAGE/RADAR BIAS ESTIMATE .........................       1.427", 0, ""},
      {"LOT_NTP_2021_01_31_11_06_30", 39, 2721,
       "          GAGE/RADAR BIAS ESTIMATE .........................       1.000", 0, ""},
      {"LOT_DTA_2021_02_28_15_05_33", 74, 4208, "RADAR ID: KLOT     DATE: 02/28/21     TIME: 15:05", 0, ""},
      {"sn.0011", 25, 1516, "      Radar Id 549   Date/Time  07:15:21/22:13:19   Number of TVS/ETVS    1/  0",
       5, " AZ    RAN   74   50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto p = parse_file(dir / c.file);
    ASSERT_TRUE(p.tabular_text);
    std::vector<std::string> lines;
    std::size_t chars = 0;
    // Splits at each newline and keeps the piece after the last one, so n newlines give n + 1
    // lines. "a\n\nb" gives "a", "" and "b": three lines and two characters.
    for (std::size_t at = 0;;) {
      const std::size_t nl = p.tabular_text->find('\n', at);
      // On the last line nl is npos, which substr takes as "to the end".
      lines.push_back(p.tabular_text->substr(at, nl == std::string::npos ? nl : nl - at));
      chars += lines.back().size();
      if (nl == std::string::npos) break;
      at = nl + 1;
    }
    EXPECT_EQ(lines.size(), c.tab_lines);
    EXPECT_EQ(chars, c.tab_chars);
    for (const auto& l : lines)
      if (l.find("MOST RECENT BIAS SOURCE....") != std::string::npos) {
        // Dropping the NUL joins the word to "OLT". A reader that stopped at the NUL would leave
        // "OL", and one that kept it would not match either.
        EXPECT_TRUE(l.ends_with(" OLT")) << l;
      }
    std::vector<std::string> filled;
    // find_first_not_of gives npos for an empty line as well as for one made of spaces, so both
    // are left out.
    for (const auto& l : lines)
      if (l.find_first_not_of(' ') != std::string::npos) filled.push_back(l);
    ASSERT_GE(filled.size(), 2u);
    EXPECT_EQ(filled[1], c.tab_line);
    if (c.graphic_lines == 0) {
      EXPECT_FALSE(p.graphic_text);
      continue;
    }
    ASSERT_TRUE(p.graphic_text);
    // The graphic text has no newline after its last line, hence the + 1. The expected count is
    // cast because std::count returns a signed number.
    EXPECT_EQ(std::count(p.graphic_text->begin(), p.graphic_text->end(), '\n') + 1,
              static_cast<std::ptrdiff_t>(c.graphic_lines));
    // The second line starts just after the first newline and runs up to the next one.
    const std::size_t second = p.graphic_text->find('\n') + 1;
    EXPECT_EQ(p.graphic_text->substr(second, p.graphic_text->find('\n', second) - second), c.graphic_line);
  }
}

TEST(Level3RealProducts, RunLengthRadialsVortexMarksTextPacketsAndVolumeTimes) {
  GUSTLINE_REQUIRE_DATA(dir, "level3");
  struct Case {
    const char* file;
    std::uint16_t nbins;
    float first_start;
    std::uint64_t sum;  // of every data level, the runs expanded
  };
  for (const Case& c : {Case{"LOT_N0S_2021_01_31_11_06_30", 230, 26.0f, 527023},
                        Case{"LOT_N1P_2021_01_31_11_06_30", 115, 359.0f, 22248},
                        Case{"LOT_NTP_2021_01_31_11_06_30", 115, 359.0f, 67233}}) {
    SCOPED_TRACE(c.file);
    const auto p = parse_file(dir / c.file);
    ASSERT_TRUE(p.radials);
    EXPECT_EQ(p.radials->nbins, c.nbins);
    ASSERT_EQ(p.radials->radials.size(), 360u);
    EXPECT_FLOAT_EQ(p.radials->radials[0].start_angle, c.first_start);
    std::uint64_t sum = 0;
    for (const auto& r : p.radials->radials) {
      // The runs of a radial must expand to exactly one level per bin, with none missing and none
      // left over.
      EXPECT_EQ(r.data.size(), c.nbins);
      sum = std::accumulate(r.data.begin(), r.data.end(), sum);
    }
    EXPECT_EQ(sum, c.sum);
  }

  // The one TVS of its tabular page, "74/ 50".
  const auto tvs = parse_file(dir / "sn.0011");
  ASSERT_EQ(tvs.features.size(), 1u);
  EXPECT_EQ(tvs.features[0].kind, "TVS");
  // x points east and y north, so atan2 takes x first to give degrees clockwise from north.
  EXPECT_NEAR(std::atan2(tvs.features[0].x, tvs.features[0].y) * 180.0 / 3.14159265358979, 74.0, 0.5);
  // Positions are in kilometres and the page gives nautical miles of 1.852 km: 50 of them are 92.6
  // km. Both tolerances are half a unit because the page prints whole numbers.
  EXPECT_NEAR(std::hypot(tvs.features[0].x, tvs.features[0].y) / 1.852, 50.0, 0.5);

  const auto none = parse_file(dir / "LOT_DAA_2021_05_08_03_40_29");
  // This product has no radials; what it has to say is in its text packet.
  EXPECT_EQ(none.packet_text, "No precipitation detected since 5/7/2021 22:28 Z");

  using namespace std::chrono;
  // The seconds come from the product, as the file's name stops at the minute. The tabular page
  // shows the same 19:02:24.
  EXPECT_EQ(parse_file(dir / "TBW_NST_2021_04_19_19_02").volume_time,
            sys_days{2021y / April / 19} + 19h + 2min + 24s);
  EXPECT_EQ(none.volume_time, sys_days{2021y / May / 8} + 3h + 40min + 29s);
}

TEST(Level3RealProducts, StormTrackingIdsPositionsAndTracks) {
  GUSTLINE_REQUIRE_DATA(dir, "level3");
  const auto nst = parse_file(dir / "TBW_NST_2021_04_19_19_02");
  ASSERT_EQ(nst.storm_ids.size(), 24u);
  EXPECT_EQ(nst.storm_ids[0].id, "D6");
  // East and north of the radar in kilometres. (100.5, -59.0) is 116.5 km away, or 62.9 nautical
  // miles, at 120.4 degrees, which agrees with the page's "120/ 63" for D6.
  EXPECT_FLOAT_EQ(nst.storm_ids[0].x, 100.5f);
  EXPECT_FLOAT_EQ(nst.storm_ids[0].y, -59.0f);
  EXPECT_EQ(nst.storm_ids[1].id, "P2");
  EXPECT_FLOAT_EQ(nst.storm_ids[1].x, 40.5f);
  EXPECT_FLOAT_EQ(nst.storm_ids[1].y, -148.0f);
  // There are 21 tracks for 24 storms, so an index into tracks is not in general an index into
  // storm_ids.
  ASSERT_EQ(nst.tracks.size(), 21u);
  ASSERT_EQ(nst.tracks[0].size(), 10u);
  // The first track starts at the position of D6. Pairs are compared exactly, which works because
  // quarters of a kilometre have an exact float form.
  EXPECT_EQ(nst.tracks[0][0], std::make_pair(100.5f, -59.0f));
  EXPECT_EQ(nst.tracks[0][1], std::make_pair(98.25f, -62.5f));

  ASSERT_TRUE(nst.tabular_text);
  // The leading newline ties the match to the start of a line, so the row's indent is checked as
  // well as its columns.
  EXPECT_NE(nst.tabular_text->find(
                "\n  D6     120/ 63   214/ 21     116/ 64   111/ 65   107/ 66   103/ 68    0.3/ 2.3"),
            std::string::npos);
  EXPECT_NE(nst.tabular_text->find("\n  H8     109/159     NEW       NO DATA"), std::string::npos);
  ASSERT_TRUE(nst.graphic_text);
  EXPECT_NE(nst.graphic_text->find(" STORM ID        D6        P2        T9        U3        H8        T6"),
            std::string::npos);
  EXPECT_NE(nst.graphic_text->find("DBZM HGT   57 15.1   54 12.6"), std::string::npos);
  // Lines never end in blanks; only the tabular pages have blank lines of their own.
  for (const auto* t : {&*nst.tabular_text, &*nst.graphic_text, &*nst.text})
    EXPECT_EQ(t->find(" \n"), std::string::npos);
  EXPECT_EQ(nst.graphic_text->find("\n\n"), std::string::npos);

  const auto srx = parse_file(dir / "SRX_NST_2021_03_25_02_54_45");
  EXPECT_EQ(srx.storm_ids[0].id, "P2");
  // Both negative, so the storm lies to the southwest: 231.5 km at 243.8 degrees, which is the
  // "244/125" that opens this product's AZ/RAN line.
  EXPECT_FLOAT_EQ(srx.storm_ids[0].x, -207.75f);
  EXPECT_FLOAT_EQ(srx.storm_ids[0].y, -102.25f);
  const auto ilx = parse_file(dir / "sn.0011");
  ASSERT_EQ(ilx.storm_ids.size(), 1u);
  EXPECT_EQ(ilx.storm_ids[0].id, "F0");
  EXPECT_FLOAT_EQ(ilx.storm_ids[0].x, 86.75f);
  EXPECT_FLOAT_EQ(ilx.storm_ids[0].y, 29.0f);
}

TEST(Level3RealProducts, HailStructureAndMesocycloneProducts) {
  GUSTLINE_REQUIRE_DATA(dir, "level3");
  const auto nhi = parse_file(dir / "TBW_NHI_2021_04_19_19_02");
  ASSERT_EQ(nhi.hail.size(), 24u);
  // The same position as D6 in the storm tracking product of this volume, so the two kinds of
  // packet must decode to the same coordinates.
  EXPECT_FLOAT_EQ(nhi.hail[0].x, 100.5f);
  EXPECT_FLOAT_EQ(nhi.hail[0].y, -59.0f);
  EXPECT_EQ(nhi.hail[0].poh, 40);
  EXPECT_EQ(nhi.hail[0].posh, 0);
  EXPECT_EQ(nhi.hail[0].hail_size, 0);
  ASSERT_TRUE(nhi.text);
  EXPECT_NE(nhi.text->find("P        U3               0                   50                <0.50"),
            std::string::npos);

  const auto nss = parse_file(dir / "TBW_NSS_2021_04_19_19_02");
  ASSERT_TRUE(nss.text);
  // The "57" and "15.1" that end this row also stand first in the "DBZM HGT" line of the storm
  // tracking product for the same volume.
  EXPECT_NE(nss.text->find("P     D6      120/ 63    < 6.5    19.6          29             57       15.1"),
            std::string::npos);

  const auto nmd = parse_file(dir / "LOT_NMD_2021_06_21_04_22_17");
  ASSERT_EQ(nmd.features.size(), 25u);
  EXPECT_EQ(nmd.features[0].kind, "MDA");
  EXPECT_FLOAT_EQ(nmd.features[0].x, 104.75f);
  EXPECT_FLOAT_EQ(nmd.features[0].y, 107.5f);
  EXPECT_EQ(nmd.features[1].kind, "MDA (elev.)");
  EXPECT_FLOAT_EQ(nmd.features[1].x, -108.0f);
  EXPECT_FLOAT_EQ(nmd.features[1].y, -101.0f);
  int elevated = 0;
  // Each comparison adds 0 or 1. The match is on the whole string, so a plain "MDA" does not
  // count.
  for (const auto& f : nmd.features) elevated += f.kind == "MDA (elev.)";
  EXPECT_EQ(elevated, 6);
}

// A product cut in transfer says so whatever of it still reads, and never
// holds more marks than the whole product.
TEST(Level3RealProducts, EveryCutProductIsPartial) {
  GUSTLINE_REQUIRE_DATA(dir, "level3");
  for (const auto& e : kProducts) {
    const auto bytes = real_products_slurp(dir / e.file);
    const std::size_t heading = nexrad_level3::strip_wmo_header(bytes);
    for (const double keep : {0.1, 0.5, 0.9}) {
      SCOPED_TRACE(std::string(e.file) + " cut to " + std::to_string(keep));
      // The fraction is taken of the product without its heading, so a long heading does not
      // change how much of the product is left.
      const auto body = bytes.size() - heading;
      const auto kept = static_cast<std::size_t>(static_cast<double>(body) * keep);
      // A product of 1000 bytes cut to 0.1 keeps 100 and is skipped; cut to 0.5 it keeps 500 and
      // is tested.
      if (kept < 120) continue;  // the fixed fields themselves: an error, tested elsewhere
      // The heading is kept whole, so the missing tail is the sole damage.
      const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(heading + kept));
      const auto p = nexrad_level3::parse_level3_product(cut);
      ASSERT_TRUE(p) << nexrad_level3::describe(p.error());
      EXPECT_TRUE(p->partial);
      EXPECT_NE(p->warning.find("cut short"), std::string::npos) << p->warning;
      // How many marks survive depends on where the cut falls, so these are upper limits. A larger
      // count would mean that marks were made up from a broken block.
      EXPECT_LE(p->storm_ids.size(), e.storm_ids);
      EXPECT_LE(p->features.size(), e.features);
      EXPECT_LE(p->hail.size(), e.hail);
    }
  }
}

// A damaged packet header ends its layer's reading: the marks before it stay,
// none is read from the bytes behind it, and the product says which packet.
TEST(Level3RealProducts, ADamagedPacketHeaderEndsItsLayer) {
  GUSTLINE_REQUIRE_DATA(dir, "level3");
  const auto bytes = real_products_slurp(dir / "LOT_NMD_2021_06_21_04_22_17");
  const std::size_t heading = nexrad_level3::strip_wmo_header(bytes);
  // The point-feature packets of the first layer: code 20, then their length.
  const auto u16 = [&](std::size_t o) { return static_cast<std::size_t>((bytes[o] << 8) | bytes[o + 1]); };
  // The symbology block starts 120 bytes into the product and has a 10-byte header of its own; the
  // first layer comes right after it.
  const std::size_t layer = heading + 120 + 10;
  // A layer opens with a 2-byte divider and a 4-byte length, which counts the bytes after those
  // six. layer_end is one past the last of them.
  const std::size_t layer_end = layer + 6 + ((u16(layer + 2) << 16) | u16(layer + 4));
  std::vector<std::size_t> packets;
  // A packet's length leaves out its own code and length words, so the step is 4 more than the
  // length: a length of 8 moves q on by 12. The bound makes sure that both words lie inside the
  // layer.
  for (std::size_t q = layer + 6; q + 4 <= layer_end; q += 4 + u16(q + 2))
    if (u16(q) == 20) packets.push_back(q);
  // As many packets as the product has features, so each one carries a single mark, and losing a
  // packet loses exactly one.
  ASSERT_EQ(packets.size(), 25u);
  struct Case {
    const char* what;
    std::size_t at;  // byte flipped
    // Text that the warning must contain. Its byte numbers count from the start of the product,
    // which is why the heading is subtracted below.
    std::string named;
  };
  const Case cases[] = {
      {"the code of packet 6", packets[5], fmt::format("damaged packet at byte {}", packets[5] - heading)},
      {"the length of packet 6", packets[5] + 2,
       fmt::format("packet at byte {} of layer 1 (code 20) runs past its layer", packets[5] - heading)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto damaged = bytes;
    // Changes the high byte of a 16-bit word. Code 20 is 0x0014 and becomes 0x5A14, no longer a
    // point feature; a length below 256 grows by 0x5A00, or 23040 bytes, and so reaches past the
    // layer.
    damaged[c.at] ^= 0x5a;
    const auto p = nexrad_level3::parse_level3_product(damaged);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->partial);
    EXPECT_NE(p->warning.find(c.named), std::string::npos) << p->warning;
    // packets[5] is the sixth, so five marks come before it. The 19 behind it are intact but must
    // not be read, as their place can no longer be relied on.
    EXPECT_EQ(p->features.size(), 5u) << "the five packets before the damage";
    EXPECT_FLOAT_EQ(p->features.front().x, 104.75f);
  }
}

}  // namespace
