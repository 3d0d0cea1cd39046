/*
 * Checks that the text of a VAD wind profile becomes a list of levels sorted upward from the
 * ground, first from plain rows and then from a product fetched through a local text server. The
 * product puts the highest altitude first, so the reader has to reverse the order as well as drop
 * rows it cannot use. A site without a product gives an empty profile.
 */
#include "dezova/products/level3/wind_profile.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "level3_test_util.hpp"
#include "test-support/level3_writer.hpp"

namespace {

using namespace dezova::level3;

// A VAD wind profile laid out as the product's tabular pages are: 80-column
// lines behind their character count, highest altitude first.
std::string vwp_product(const std::vector<std::string>& rows) {
  test_support::Level3Writer w;
  w.prod_code = 48;
  w.wmo_header = "SDUS34 KOUN 070005\r\r\nVWPTLX\r\r\n";
  std::vector<std::string> page = {"                        VAD ALGORITHM OUTPUT    05/07/24  00:05",
                                   "   ALT    U     V     W    DIR   SPD   RMS   DIV   SRNG  ELEV",
                                   "  100ft  m/s   m/s   cm/s  deg   kts   kts  E-3/s   nm   deg"};
  // The title and the two heading lines stay in front of the rows, so the fetched text also has
  // lines that the reader has to pass over.
  page.insert(page.end(), rows.begin(), rows.end());
  w.tabular_pages = std::vector<std::vector<std::string>>{page};
  const auto bytes = w.build();
  return std::string(bytes.begin(), bytes.end());
}

TEST(WindProfile, RowsSortedFromTheGroundUp) {
  // Altitudes are in hundreds of feet, so 080 is 8.0 kft. The row with XX as direction, the
  // heading and the last row, which lacks its final column, are dropped. 010.05 is 1.005 kft,
  // close enough to 010 to count as the same level.
  const auto levels = read_vwp_levels(
      "    080   12.0  -3.5    NA   286    24   2.1    NA   31.1   4.0\n"
      "    050    8.5  -2.0   0.4   283    17    NA    NA   25.1   2.4\n"
      "    010   -3.2   5.1    NA   148    12   1.9    NA   5.38  19.5\n"
      "    010.05 -9.9  9.9    NA   111    11   1.1    NA   5.38  19.5\n"
      "    010    1.0   1.0    NA   225     2   0.5    NA   5.38  19.5\n"
      "    030    4.0   4.0    NA   XX     11   1.0    NA   9.00  10.0\n"
      "    ALT     U     V     W    DIR   SPD   RMS   DIV   SRNG  ELEV\n"
      "    020    4.0   4.0    NA   225    11   1.0    NA   9.00\n");
  ASSERT_EQ(levels.size(), 3u);
  // Of the three rows within 0.01 kft of 1.0 the first after sorting stays.
  EXPECT_EQ(levels[0], (VwpLevel{1.0f, -3.2f, 5.1f, 148.0f, 12.0f, 1.9f}));
  EXPECT_FLOAT_EQ(levels[1].alt_kft, 5.0f);
  // The RMS error may be missing without losing the row. It is then NaN, which equals nothing, not
  // even itself, so it has to be tested with isnan.
  EXPECT_TRUE(std::isnan(levels[1].rms));
  EXPECT_FLOAT_EQ(levels[1].dir, 283.0f);
  EXPECT_FLOAT_EQ(levels[2].alt_kft, 8.0f);
  EXPECT_FLOAT_EQ(levels[2].spd, 24.0f);
  EXPECT_TRUE(read_vwp_levels("").empty());
}

TEST(WindProfile, FetchedFromTheTextServer) {
  level3_test::Level3Services s;
  // The server's folder is the lower-case site name, so KTLX is looked up as ktlx.
  s.put_text_product("48vwp", "ktlx",
                     vwp_product({"   120   15.1  -1.2    NA   274    29   2.5    NA   40.2   4.0",
                                  "   040    6.0   2.0    NA   252    12   1.0    NA   12.0   4.0",
                                  "   020    3.0   3.0    NA   225     8   0.9    NA    6.0   6.0"}));
  const auto levels = fetch_level3_vwp(s.client(), "KTLX");
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_FLOAT_EQ(levels[0].alt_kft, 2.0f);
  EXPECT_FLOAT_EQ(levels[1].alt_kft, 4.0f);
  EXPECT_FLOAT_EQ(levels[2].alt_kft, 12.0f);
  EXPECT_FLOAT_EQ(levels[2].u, 15.1f);
  EXPECT_FLOAT_EQ(levels[2].v, -1.2f);
  // No product: an empty profile. Sites not beginning with K are used whole.
  EXPECT_TRUE(fetch_level3_vwp(s.client(), "PHKI").empty());
  // PHKI does not begin with K, so a "k" goes in front of all four letters. The last request shows
  // the path even though nothing was found there.
  EXPECT_EQ(s.server().requests().back().path, level3_test::Level3Services::text_path("48vwp", "kphki"));
}

}  // namespace
