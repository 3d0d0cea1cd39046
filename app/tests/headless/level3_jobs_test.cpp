// --headless-cells and --headless-vwp through the executable: the real Tampa
// Bay storm products of one volume, and a wind profile product written in the
// product's own layout, on loopback stand-ins of the Level III bucket and the
// text-file server.

#include <gtest/gtest.h>

#include <fmt/core.h>

#include <algorithm>

#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/level3_writer.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

using test_support::slurp;

constexpr std::string_view kLevel3Bucket = "unidata-nexrad-level3";

using test_support::lines_of;

std::string text_path(std::string_view dir, std::string_view site) {
  return fmt::format("/SL.us008001/DF.of/DC.radar/DS.{}/SI.{}/sn.last", dir, site);
}

bool has_line_starting(const std::string& text, std::string_view start) {
  const auto lines = lines_of(text);
  return std::ranges::any_of(lines, [&](const std::string& l) { return l.starts_with(start); });
}

class Level3Jobs : public ::testing::Test {
 protected:
  test_support::TempDir dir;
  test_support::TempDir home;
  test_support::ObjectStoreServer bucket{{std::string(kLevel3Bucket)}};
  test_support::FixtureServer text_server;

  void put(const std::string& key, std::string body) {
    bucket.put(std::string(kLevel3Bucket), key, std::move(body), base::SysTime{});
  }

  test_support::ProgramResult run(const std::vector<std::string>& args,
                                  const std::string& now = "2021-04-19T19:10:00Z") {
    std::map<std::string, std::string> env{
        {"XDG_CONFIG_HOME", (home.path() / "config").string()},
        {"XDG_CACHE_HOME", (home.path() / "cache").string()},
        {"GUSTLINE_TEST_NOW", now},
        {"GUSTLINE_TEST_REWRITE",
         fmt::format("{}={}/{},https://tgftp.nws.noaa.gov={}",
                     test_support::ObjectStoreServer::public_url(kLevel3Bucket), bucket.server().base_url(),
                     kLevel3Bucket, text_server.base_url())}};
    return test_support::run_gustline(args, dir.path(), env);
  }
};

TEST_F(Level3Jobs, StormCellsOfTheRealTampaBaySet) {
  GUSTLINE_REQUIRE_DATA(l3, "level3");
  bucket.put(std::string(kLevel3Bucket), "TBW_NST_2021_04_19_19_02_24",
             slurp(l3 / "TBW_NST_2021_04_19_19_02"), base::SysTime{});
  text_server.file(text_path("p62ss", "ktbw"), slurp(l3 / "TBW_NSS_2021_04_19_19_02"));
  text_server.file(text_path("p59hi", "ktbw"), slurp(l3 / "TBW_NHI_2021_04_19_19_02"));

  const auto r = run({"--headless-cells", "KTBW"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_FALSE(lines.empty());
  // 24 cells of the tracking product; no mesocyclone product is out.
  EXPECT_EQ(lines[0], "KTBW: 24 storm cells");
  std::size_t blocks = 0;
  for (const auto& l : lines) blocks += l.starts_with("  ") && !l.starts_with("        ");
  EXPECT_EQ(blocks, 16u);
  // D6 as the three products give it (worked out from the products by hand).
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[1],
            "  D6  Storm 27.175,-81.382  mvt 34.0°/21.0kt  dBZ 57.0@15.1kft  top 19.6 base <6.5  VIL 29.0  "
            "POH 40/0 hail 0.5in  TVS — meso —  err 0.3/2.3");
  EXPECT_EQ(lines[2], "        T+15m  27.238,-81.321");
  for (int k = 3; k <= 5; ++k) EXPECT_TRUE(lines[k].starts_with("        T+")) << lines[k];
}

// With none of the four products to be had the job has made nothing: it
// fails with the last fetch's error, which names what failed under it.
TEST_F(Level3Jobs, StormCellsWithEveryFetchFailedFail) {
  const auto r = run({"--headless-cells", "ktbw"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(lines_of(r.err).back(), "headless cells failed: no NMD product listed for ktbw") << r.err;

  bucket.fail_listings(503);
  const auto down = run({"--headless-cells"});
  EXPECT_EQ(down.status, 1);
  EXPECT_EQ(down.out, "");
  const auto last = lines_of(down.err).back();
  EXPECT_TRUE(
      last.starts_with("headless cells failed: listing TLX_NMD_2021_04_18: HTTP status server error (503 "
                       "Service Unavailable) for url (https://"))
      << last;
}

TEST_F(Level3Jobs, WindProfile) {
  test_support::Level3Writer w;
  w.prod_code = 48;
  w.wmo_header = "SDUS34 KOUN 070005\r\r\nVWPTLX\r\r\n";
  w.tabular_pages = std::vector<std::vector<std::string>>{{
      "                        VAD ALGORITHM OUTPUT    05/07/24  00:05",
      "   ALT    U     V     W    DIR   SPD   RMS   DIV   SRNG  ELEV",
      "  100ft  m/s   m/s   cm/s  deg   kts   kts  E-3/s   nm   deg",
      "   120   15.1  -1.2    NA   274    29   2.5    NA   40.2   4.0",
      "   040    6.0   2.0    NA   252.5  12    NA    NA   12.0   4.0",
      "   010   -3.0 -12.3    NA    45     5   0.9    NA    6.0   6.0",
  }};
  const auto bytes = w.build();
  text_server.file(text_path("48vwp", "ktlx"), std::string(bytes.begin(), bytes.end()));

  const auto r = run({"--headless-vwp"});  // the site is KTLX
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{
                                 "KTLX: 3 VAD levels",
                                 "    1.0 kft   45°   5 kt   u   -3.0 v  -12.3 m/s  rms 0.9",
                                 "    4.0 kft  252.5°  12 kt   u    6.0 v    2.0 m/s  rms NaN",
                                 "   12.0 kft  274°  29 kt   u   15.1 v   -1.2 m/s  rms 2.5",
                             }));
  // No product to be had: a failure that names the status and the address.
  const auto none = run({"--headless-vwp", "KXYZ"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(lines_of(none.err).back(),
            "headless vwp failed: HTTP status client error (404 Not Found) for url "
            "(https://tgftp.nws.noaa.gov/SL.us008001/DF.of/DC.radar/DS.48vwp/SI.kxyz/sn.last)");
}

// Damaged storm products: the job gives what it read, marks it and fails.
// 16 bytes flipped from `at` on.
std::string flipped_at(std::string bytes, std::size_t at) {
  for (std::size_t k = 0; k < 16; ++k) bytes[at + k] = static_cast<char>(bytes[at + k] ^ 0x5a);
  return bytes;
}

// The count the report's first line gives.
std::size_t cell_count(const std::string& out) {
  const auto lines = lines_of(out);
  if (lines.empty()) return 0;
  const auto colon = lines[0].find(": ");
  return colon == std::string::npos ? 0 : std::stoul(lines[0].substr(colon + 2));
}

TEST_F(Level3Jobs, StormCellsFromDamagedProductsSaySo) {
  GUSTLINE_REQUIRE_DATA(l3, "level3");
  const std::string nst = slurp(l3 / "SRX_NST_2021_03_25_02_54_45");
  const std::string nmd = slurp(l3 / "LOT_NMD_2021_06_21_04_22_17");
  struct Case {
    std::string what;
    std::string key, body, site, now;
    std::size_t most_cells;  // the whole product's
    std::string named;       // in the "partial product: " line; empty for a whole product
  };
  const Case cases[] = {
      {"tracking whole", "SRX_NST_2021_03_25_02_54_45", nst, "KSRX", "2021-03-25T03:00:00Z", 28, ""},
      {"tracking cut to a tenth", "SRX_NST_2021_03_25_02_54_45", nst.substr(0, nst.size() / 10), "KSRX",
       "2021-03-25T03:00:00Z", 28,
       "storm tracking (NST): the product is cut short: its header gives 12372 bytes, 1210 are there; the "
       "symbology block is cut short: layer 1 needs "},
      {"mesocyclones whole", "LOT_NMD_2021_06_21_04_22_17", nmd, "KLOT", "2021-06-21T04:30:00Z", 25, ""},
      // Bytes 800 to 815 of the product, behind its 30-byte heading: in the
      // middle of its one symbology layer, across a packet's header.
      {"mesocyclones flipped", "LOT_NMD_2021_06_21_04_22_17", flipped_at(nmd, 30 + 800), "KLOT",
       "2021-06-21T04:30:00Z", 25, "mesocyclone detections (NMD): damaged packet at byte 800 of layer 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put(c.key, c.body);
    const auto r = run({"--headless-cells", c.site}, c.now);
    // Never more cells than the whole product holds: damage invents none.
    EXPECT_LE(cell_count(r.out), c.most_cells) << r.out;
    if (c.named.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(cell_count(r.out), c.most_cells) << r.out;
      EXPECT_EQ(r.err.find("partial"), std::string::npos) << r.err;
      continue;
    }
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(has_line_starting(r.err, "partial product: " + c.named)) << r.err;
    // Each cell of the damaged product carries the mark.
    for (const auto& line : lines_of(r.out)) {
      if (line.starts_with("  ") && !line.starts_with("        ")) {
        EXPECT_TRUE(line.ends_with("  partial")) << line;
      }
    }
  }
}

// Answers that are no storm products (a JSON page in place of every product,
// or other products filed under their names) give no table: the job fails,
// where it once printed "0 storm cells" and ended well.
TEST_F(Level3Jobs, AnswersThatAreNoStormProductsFail) {
  GUSTLINE_REQUIRE_DATA(l3, "level3");
  const std::string garbage = R"({"error": "not here", "detail": ")" + std::string(300, 'x') + R"("})";
  const std::string nst = slurp(l3 / "TBW_NST_2021_04_19_19_02");
  const std::string nss = slurp(l3 / "TBW_NSS_2021_04_19_19_02");
  const std::string nhi = slurp(l3 / "TBW_NHI_2021_04_19_19_02");
  struct Case {
    std::string what;
    std::string tracking, structure, hail, meso;
    std::string named;  // in the failure line
  };
  const Case cases[] = {
      {"JSON pages", garbage, garbage, garbage, garbage, ""},
      {"other products under their names", nhi, nst, nst, nss,
       "TBW mesocyclone detections (NMD): the answer is not that product (its header says product code 62, "
       "not 141)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put("TBW_NST_2021_04_19_19_02_24", c.tracking);
    put("TBW_NMD_2021_04_19_19_02_24", c.meso);
    text_server.file(text_path("p62ss", "ktbw"), c.structure);
    text_server.file(text_path("p59hi", "ktbw"), c.hail);
    const auto r = run({"--headless-cells", "KTBW"}, "2021-04-19T19:10:00Z");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out, "");
    const std::string last = lines_of(r.err).back();
    EXPECT_TRUE(last.starts_with("headless cells failed: ")) << r.err;
    EXPECT_NE(last.find(c.named), std::string::npos) << last;
  }
}

}  // namespace
