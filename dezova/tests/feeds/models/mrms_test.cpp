// The newest MRMS mosaic from a loopback copy of the bucket: listings by day
// with the remembered key, gzip, and the decode checked against the
// reference tools.

#include <gtest/gtest.h>

#include <fmt/core.h>

#include <cmath>
#include <fstream>

#include "base/rfc3339.hpp"
#include "dezova/feeds/models/mrms.hpp"
#include "test-support/compress.hpp"
#include "test-support/data.hpp"
#include "test-support/grib_fixtures.hpp"
#include "test-support/model_fixtures.hpp"
#include "test-support/object_store_server.hpp"

namespace {

// A clock that stays at the given instant.
base::VirtualClock mrms_clock_at(const char* t) {
  return base::VirtualClock(
      std::chrono::time_point_cast<std::chrono::milliseconds>(base::parse_rfc3339_strict(t).value()));
}

// Leads both the object keys and the listing prefixes. It has no trailing slash, so the code that
// joins it adds one.
constexpr std::string_view kMrmsProduct = "CONUS/MergedReflectivityQCComposite_00.50";

// The day appears twice, as folder and in the file name. Day and time have fixed widths, so keys
// of one product sort as text in time order, which is what lets a listing resume after a
// remembered key.
std::string key_of(const char* day, const char* time) {
  return fmt::format("{0}/{1}/MRMS_MergedReflectivityQCComposite_00.50_{1}-{2}.grib2.gz", kMrmsProduct, day,
                     time);
}

std::string gz(const std::vector<std::uint8_t>& bytes) {
  const auto z = test_support::pack(test_support::Packing::gzip, bytes);
  return std::string(z.begin(), z.end());
}
// Takes its length from the view, so bodies with zero bytes inside, such as the altered GRIB
// headers below, are packed whole.
std::string gz(std::string_view text) {
  return gz(std::vector<std::uint8_t>(text.begin(), text.end()));
}

class MrmsFetch : public ::testing::Test {
 protected:
  test_support::ObjectStoreServer store{{std::string(dezova::kMrmsBucket)}};
  base::HttpClient client;
  test_support::MosaicSpec spec;
  // The remembered keys live outside the client and the fixture, so they outlast a test. Without
  // this, a key from an earlier test would add start-after to the first listing.
  void SetUp() override { dezova::clear_mrms_key_cache(); }
  // Stores the body as given; packing it is up to the caller, which lets tests store damaged or
  // plain bytes.
  void put(const std::string& key, std::string body) {
    store.put(std::string(dezova::kMrmsBucket), key, std::move(body), base::SysTime{});
  }
  // Picks listings out of all requests by their list-type parameter and keeps the raw query text,
  // so tests can compare both the order of the days and the exact parameters.
  std::vector<std::string> listing_queries() const {
    std::vector<std::string> out;
    for (const auto& r : store.requests())
      if (r.query_param("list-type")) out.push_back(r.query);
    return out;
  }
};

// Decodes the same bytes with grib_get_data as an independent answer. An empty result means the
// command failed, for instance because the tool is not installed.
std::vector<double> reference_values(const std::vector<std::uint8_t>& grib, const std::string& name) {
  const auto dir = test_support::generated_dir("mrms");
  const auto path = dir / (name + ".grib2");
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the tool opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(grib.data()), grib.size());
  const auto txt = dir / (name + ".txt");
  // After bash -c, the two paths arrive as $0 and $1, so they need no quoting of their own inside
  // the command text.
  if (test_support::run_program(
          {"bash", "-c", "grib_get_data -m nan -F %.10g \"$0\" > \"$1\"", path.string(), txt.string()}) != 0)
    return {};
  return test_support::reference_points(txt).values;
}

TEST_F(MrmsFetch, NewestFileDecodedAsTheReferenceToolsReadIt) {
  spec.time =
      std::chrono::floor<std::chrono::seconds>(base::parse_rfc3339_strict("2025-05-01T21:30:38Z").value());
  const auto values = test_support::mosaic_test_values(spec);
  const auto grib = test_support::mrms_mosaic(spec, values);
  // This body is not gzip, so choosing the older key would fail the decode rather than pass
  // unnoticed.
  put(key_of("20250501", "212838"), "older");
  put(key_of("20250501", "213038"), gz(grib));
  auto clock = mrms_clock_at("2025-05-01T21:33:00Z");
  const auto g = dezova::fetch_latest_mrms_grid(client, kMrmsProduct, clock);
  ASSERT_TRUE(g) << g.error();
  EXPECT_EQ(g->nx, 700u);
  EXPECT_EQ(g->ny, 350u);
  EXPECT_NEAR(g->west, -129.995, 1e-9);
  // Longitudes in the file run from 0 to 360: the last column is 230.005 + 69.9 = 299.905, which
  // becomes -60.095.
  EXPECT_NEAR(g->east, 230.005 + 699 * 0.1 - 360, 1e-6);
  EXPECT_NEAR(g->north, 54.995, 1e-9);
  // The clock reads 21:33:00, so a time of 21:30:38 cannot have come from the moment of the fetch.
  EXPECT_EQ(g->valid_time,
            dezova::GridTime{std::chrono::time_point_cast<std::chrono::nanoseconds>(spec.time)});

  const auto ref = reference_values(grib, "composite");
  // The checks above have already run by now. Without the reference values the test is skipped on
  // a developer's machine but fails in CI.
  if (ref.empty()) {
    if (test_support::in_ci()) FAIL() << "grib_get_data failed";
    GTEST_SKIP() << "grib_get_data is not installed";
  }
  ASSERT_EQ(ref.size(), g->values.size());
  std::size_t nan = 0;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    // The tool reports the stored number, while the grid turns anything below -90 into NaN.
    if (ref[i] < -90.0) {
      ++nan;
      ASSERT_TRUE(std::isnan(g->values[i])) << i;
    } else {
      ASSERT_NEAR(g->values[i], ref[i], 1e-4 + 1e-6 * std::abs(ref[i])) << i;
    }
  }
  // Makes sure the no-data branch was really exercised, on more than half of the cells.
  EXPECT_GT(nan, ref.size() / 2);
}

TEST_F(MrmsFetch, RowsRunningNorthwardAreTurnedRound) {
  // With this scan flag the first row in the file is the southernmost, so la1 is the south edge
  // and the decoder has to reverse the rows to put north first.
  spec.scan = 0x40;
  spec.la1 = 20.005;
  put(key_of("20250501", "213038"),
      gz(test_support::mrms_mosaic(spec, test_support::mosaic_test_values(spec))));
  auto clock = mrms_clock_at("2025-05-01T21:33:00Z");
  const auto g = dezova::fetch_latest_mrms_grid(client, kMrmsProduct, clock);
  ASSERT_TRUE(g) << g.error();
  // The north edge's mark sits at the east end of row 0, as drawn.
  EXPECT_EQ(g->values[699], 42.0f);
  // Row 349 is the last one, where the mark would be if the rows had been left in file order.
  EXPECT_NE(g->values[349 * 700 + 699], 42.0f);
  EXPECT_NEAR(g->north, 20.005 + 349 * 0.1, 1e-6);
  EXPECT_NEAR(g->south, 20.005, 1e-9);
}

TEST_F(MrmsFetch, DaysAndTheRememberedKey) {
  const auto body = gz(test_support::mrms_mosaic(spec, test_support::mosaic_test_values(spec)));
  put(key_of("20250430", "235838"), body);
  // Just after midnight today's folder is empty: yesterday's newest file.
  auto early = mrms_clock_at("2025-05-01T00:01:00Z");
  ASSERT_TRUE(dezova::fetch_latest_mrms_grid(client, kMrmsProduct, early));
  auto q = listing_queries();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0], fmt::format("list-type=2&prefix={}/20250501/&max-keys=2000", kMrmsProduct));
  EXPECT_EQ(q[1], fmt::format("list-type=2&prefix={}/20250430/&max-keys=2000", kMrmsProduct));

  // Next time yesterday's key is remembered: today is listed without it, yesterday after it;
  // nothing newer, so the remembered file is downloaded again.
  store.server().clear_requests();
  ASSERT_TRUE(dezova::fetch_latest_mrms_grid(client, kMrmsProduct, early));
  q = listing_queries();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0], fmt::format("list-type=2&prefix={}/20250501/&max-keys=2000", kMrmsProduct));
  EXPECT_EQ(q[1], fmt::format("list-type=2&prefix={0}/20250430/&max-keys=2000&start-after={1}", kMrmsProduct,
                              key_of("20250430", "235838")));
  // The requests were cleared before the second fetch, so this counts that fetch's download alone.
  std::size_t downloads = 0;
  for (const auto& r : store.requests()) downloads += r.path.ends_with("235838.grib2.gz");
  EXPECT_EQ(downloads, 1u);

  // Neither day has anything.
  auto later = mrms_clock_at("2025-05-03T12:00:00Z");
  // On 3 May the days searched are the 3rd and the 2nd, so the key remembered from 30 April does
  // not help.
  EXPECT_EQ(dezova::fetch_latest_mrms_grid(client, kMrmsProduct, later).error(),
            "no MRMS objects found for today or yesterday");
}

TEST_F(MrmsFetch, ListingFailuresAreErrorsNotEmptyDays) {
  auto clock = mrms_clock_at("2025-05-01T12:00:00Z");
  // An error page served with 200 instead of a listing.
  store.server().route("GET", "/noaa-mrms-pds/", [](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200, {{"Content-Type", "text/html"}}, "<html>Slow Down</html>"};
  });
  // The error names today's folder: a listing that fails ends the search, whereas an empty one
  // moves on to yesterday.
  auto g = dezova::fetch_latest_mrms_grid(client, kMrmsProduct, clock);
  ASSERT_FALSE(g);
  EXPECT_EQ(g.error(), fmt::format("MRMS listing of {}/20250501/ failed: the answer is not a bucket listing",
                                   kMrmsProduct));
  store.server().route("GET", "/noaa-mrms-pds/", [](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{503, {}, "<Error><Code>SlowDown</Code></Error>"};
  });
  g = dezova::fetch_latest_mrms_grid(client, kMrmsProduct, clock);
  ASSERT_FALSE(g);
  EXPECT_NE(g.error().find("failed: HTTP status server error (503"), std::string::npos) << g.error();
}

TEST_F(MrmsFetch, BodiesThatAreNotAMosaic) {
  const auto grib = test_support::mrms_mosaic(spec, test_support::mosaic_test_values(spec));
  // Bytes 8 to 15 of a GRIB2 message hold its total length, high byte first. Clearing 8 to 14 and
  // setting 15 to 10 claims ten bytes, fewer than the 16-byte opening section itself.
  std::string claims10(grib.begin(), grib.end());
  claims10[15] = 10;
  for (int i = 8; i < 15; ++i) claims10[i] = 0;
  const std::string gzipped = gz(grib);
  // A real GRIB edition 1 file given as the product.
  const auto edition1_path = test_support::shared_data("grib/regular_latlon_surface.grib1");
  // If the shared file is absent, a stand-alone header serves: "GRIB", three zero bytes, then
  // edition number 1 at byte 7, where both editions keep it, and padding.
  const std::string edition1 = edition1_path ? test_support::slurp(*edition1_path)
                                            : std::string("GRIB") + std::string(3, '\0') + '\x01' + std::string(24, '\0');
  struct Case {
    std::string body;
    std::string error;
  } cases[] = {
      {gz("<html>not here</html>"), "not a GRIB2 message"},
      {gz("GRIB"), "not a GRIB2 message"},
      {gz(claims10), fmt::format("GRIB2 message claims 10 bytes; {} are present", grib.size())},
      {gzipped.substr(0, gzipped.size() / 2), "gzip stream is damaged"},
      {gz(edition1), "a GRIB edition 1 file, not the GRIB2 an MRMS product is"},
  };
  auto clock = mrms_clock_at("2025-05-01T21:33:00Z");
  for (const auto& c : cases) {
    // Each round overwrites the same key, so the cache is emptied to make every case start from a
    // plain listing.
    dezova::clear_mrms_key_cache();
    put(key_of("20250501", "213038"), c.body);
    const auto g = dezova::fetch_latest_mrms_grid(client, kMrmsProduct, clock);
    ASSERT_FALSE(g);
    EXPECT_EQ(g.error(), c.error);
  }
}

// Calls the decoder directly, with no bucket. The limit is strict: -90 itself stays a value, while
// -90.5 and lower become NaN.
TEST(MrmsValues, BelowMinusNinetyIsNoData) {
  test_support::MosaicSpec spec;
  spec.ni = 4;
  spec.nj = 1;
  const auto g = dezova::decode_mrms_gzip(gz(test_support::mrms_mosaic(spec, {-90.0, -90.5, -99.0, -999.0})));
  ASSERT_TRUE(g) << g.error();
  EXPECT_EQ(g->values[0], -90.0f);
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(std::isnan(g->values[i])) << i;
}

}  // namespace
