// --headless-cells and --headless-vwp through the executable: the real Tampa
// Bay storm products of one volume, and a wind profile product written in the
// product's own layout, on loopback stand-ins of the Level III bucket and the
// text-file server.

#include <gtest/gtest.h>

#include <fmt/core.h>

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

class Level3Jobs : public ::testing::Test {
 protected:
  test_support::TempDir dir;
  test_support::TempDir home;
  test_support::ObjectStoreServer bucket{{std::string(kLevel3Bucket)}};
  test_support::FixtureServer text_server;

  test_support::ProgramResult run(const std::vector<std::string>& args) {
    std::map<std::string, std::string> env{
        {"XDG_CONFIG_HOME", (home.path() / "config").string()},
        {"XDG_CACHE_HOME", (home.path() / "cache").string()},
        {"GUSTLINE_TEST_NOW", "2021-04-19T19:10:00Z"},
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

}  // namespace
