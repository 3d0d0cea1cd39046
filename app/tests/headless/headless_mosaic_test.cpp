// --headless-mosaic through the executable against a loopback Level III bucket
// holding written base reflectivity products.

#include <gtest/gtest.h>

#include <fmt/core.h>

#include "test-support/level3_writer.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

class HeadlessMosaic : public ::testing::Test {
 protected:
  const std::string bucket = "unidata-nexrad-level3";
  test_support::TempDir dir;
  test_support::ObjectStoreServer store{{bucket}};

  void put(const std::string& key, const std::vector<std::uint8_t>& product) {
    store.put(bucket, key, std::string(product.begin(), product.end()), base::SysTime{});
  }
  test_support::ProgramResult run(const std::vector<std::string>& args) {
    return test_support::run_gustline(
        args, dir.path(),
        {{"GUSTLINE_TEST_NOW", "2026-12-15T06:00:00Z"},
         {"GUSTLINE_TEST_REWRITE",
          fmt::format("{}={}/{}", test_support::ObjectStoreServer::public_url(bucket),
                      store.server().base_url(), bucket)}});
  }
};

using test_support::lines_of;

TEST_F(HeadlessMosaic, ReportsWhatCameBackAndHowMuchItCovers) {
  // 200 one-kilometre bins: 27 dBZ around KTLX, 2 dBZ around KINX (yesterday's scan).
  put("TLX_N0B_2026_12_15_05_40_12", test_support::base_reflectivity_product(35.333, -97.278, 200, 120));
  put("INX_N0B_2026_12_14_23_58_01", test_support::base_reflectivity_product(36.175, -95.564, 200, 70));
  const auto r = run({"--headless-mosaic", "ktlx"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  // Named as typed, the chosen list in capitals with the site first.
  EXPECT_TRUE(lines[0].starts_with("ktlx: mosaic over [\"KTLX\", \"")) << lines[0];
  EXPECT_NE(lines[0].find("\"KINX\""), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], "  contributed: KTLX, KINX");
  // N0B bins are 0.25 km: 200 of them reach 50 km, 0.45 degrees of latitude and, at these
  // latitudes, 0.55 of longitude. The grid spans both disks on 0.01 degree cells.
  EXPECT_EQ(lines[2], "  grid 283x175  lon -97.83..-95.01  lat 34.88..36.63");
  EXPECT_TRUE(lines[3].ends_with("%), max 27.0 dBZ, oldest scan 2026-12-14 23:58:01Z")) << lines[3];
  // Two disks of pi x 50^2 km^2 on cells of about 1.0 km^2.
  const auto cells = std::stoul(lines[3].substr(2));
  EXPECT_GT(cells, 14500u) << lines[3];
  EXPECT_LT(cells, 16500u) << lines[3];
  EXPECT_NE(lines[3].find(fmt::format(" cells with data ({:.1f}%)", cells * 100.0 / (283 * 175))),
            std::string::npos)
      << lines[3];
}

TEST_F(HeadlessMosaic, ACompositeWithNoEchoHasNoMaximumToReport) {
  // A scan came back, but every bin is below threshold.
  put("TLX_N0B_2026_12_15_05_40_12", test_support::base_reflectivity_product(35.333, -97.278, 200, 0));
  const auto r = run({"--headless-mosaic", "KTLX"});
  EXPECT_EQ(r.status, 1);
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[1], "  contributed: KTLX");
  EXPECT_EQ(lines[3], "  0 cells with data (0.0%), oldest scan 2026-12-15 05:40:12Z");
  EXPECT_EQ(lines_of(r.err).back(), "headless mosaic failed: composite is entirely empty");
}

TEST_F(HeadlessMosaic, FailuresKeepTheLinesAlreadyWritten) {
  auto r = run({"--headless-mosaic", "ZZZZ"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(lines_of(r.err).back(), "headless mosaic failed: unknown radar site ZZZZ");
  EXPECT_TRUE(store.requests().empty());

  // Nothing in the bucket: every site's fetch failed.
  r = run({"--headless-mosaic"});
  EXPECT_EQ(r.status, 1);
  const auto plan = lines_of(r.out);
  ASSERT_EQ(plan.size(), 1u) << r.out;
  ASSERT_TRUE(plan[0].starts_with("KTLX: mosaic over ")) << plan[0];
  const std::string list = plan[0].substr(std::string("KTLX: mosaic over ").size());
  EXPECT_TRUE(lines_of(r.err).back().starts_with("headless mosaic failed: no N0B came back for any of " +
                                                 list + ": no N0B product listed for "))
      << r.err;

  // A bucket that fails its listings is told apart from an empty one: the
  // failure line carries the status and the address.
  store.fail_listings(503);
  r = run({"--headless-mosaic"});
  EXPECT_EQ(r.status, 1);
  const auto last = lines_of(r.err).back();
  EXPECT_TRUE(last.starts_with("headless mosaic failed: no N0B came back for any of " + list + ": listing "))
      << last;
  EXPECT_NE(last.find("HTTP status server error (503 Service Unavailable) for url (https://"),
            std::string::npos)
      << last;
}

}  // namespace
