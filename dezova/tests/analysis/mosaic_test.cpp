/*
 * Checks how parsed level 3 products become latitude/longitude tiles and how tiles merge into one
 * mosaic, from a single azimuth slot up to a build over HTTP. FakeBucket answers fetches by site
 * code, so a build can run without a network; the last test goes through a loopback server and a
 * fixed clock instead. Expected cells are worked out again in the tests from flat geometry: 111 km
 * per degree of latitude, 0.01° cells, rows running south from the north edge. Cells too near a
 * boundary are left out, and counters make sure that enough cells were compared.
 */
#include "dezova/analysis/mosaic.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <set>

#include "base/clock.hpp"
#include "base/http.hpp"
#include "dezova/products/level3/fetch.hpp"
#include "test-support/http_server.hpp"
#include "test-support/level3_writer.hpp"

namespace dezova {
namespace {

using test_support::Level3Writer;
using test_support::WriterRadial;

constexpr double kPi = std::numbers::pi;

// Returns raw bytes, so a tile made from them has been through the parser too. A bin is 0.25 km
// long: 240 bins from bin 0 reach 60 km.
std::vector<std::uint8_t> n0b(double lat, double lon, std::uint16_t nbins, std::uint8_t level,
                              std::uint16_t first_bin = 0,
                              std::optional<std::chrono::sys_seconds> volume_time = std::nullopt) {
  return test_support::base_reflectivity_product(lat, lon, nbins, level, first_bin, volume_time);
}

// Level 2 is the lowest value and each level adds 0.5 dBZ: level 100 gives 98 * 0.5 - 32 = 17 dBZ.
float dbz(std::uint8_t level) {
  return (level - 2) * 0.5f - 32.0f;
}

// Serves parsed products by site code; records what was asked.
struct FakeBucket {
  // Keyed by the product form of the site code, AAA for KAAA. The transparent std::less<> lets
  // find() take a string_view.
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> products;
  std::map<std::string, MosaicTime, std::less<>> times;
  // Guards only the list of requests. The fetcher may run on several threads as long as products
  // and times stay unchanged meanwhile.
  mutable std::mutex mu;
  mutable std::vector<std::string> asked;
  // The callable keeps a pointer to this bucket, which must outlive it. Products are looked up at
  // each call, so later changes to the map are seen.
  Level3Fetcher fetcher() const {
    return [this](std::string_view site, std::string_view code) -> base::Result<FetchedLevel3> {
      {
        std::lock_guard lock(mu);
        asked.emplace_back(std::string(site) + "/" + std::string(code));
      }
      auto it = products.find(site);
      if (it == products.end()) return base::fail("no objects for " + std::string(site));
      // Bytes that do not decode become a failed fetch, just like a site with no entry.
      auto p = nexrad_level3::parse_level3_product(it->second);
      if (!p) return base::fail(nexrad_level3::describe(p.error()));
      FetchedLevel3 f{std::move(*p), std::nullopt};
      if (auto t = times.find(site); t != times.end()) f.time = t->second;
      return f;
    };
  }
};

MosaicTime at_s(std::int64_t s) {
  return MosaicTime(std::chrono::seconds(s));
}

TEST(Mosaic, ProductSite) {
  EXPECT_EQ(mosaic_product_site("KTLX"), "TLX");
  // The K is dropped only from a four-letter code with a capital K; other prefixes, a lower-case k
  // and other lengths pass through unchanged.
  for (const char* same : {"TJUA", "PHMO", "TLX", "kTLX", "KTLXX", ""})
    EXPECT_EQ(mosaic_product_site(same), same);
}

TEST(Mosaic, TileExtentAndRanges) {
  // 40 bins from bin 20: data from 5 km out to 15 km.
  auto p = nexrad_level3::parse_level3_product(n0b(35.0, -97.0, 40, 100, 20));
  ASSERT_TRUE(p);
  auto tile = mosaic_tile_from_product("KTLX", *p, std::nullopt, at_s(42));
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->site, "KTLX");
  EXPECT_EQ(tile->time, at_s(42));  // no scan time: now
  // A degree of longitude shrinks with the cosine of the latitude, so the tile spans more degrees
  // east to west than north to south.
  const double c = std::cos(35.0 * kPi / 180);
  const double range = 60 * 0.25;
  EXPECT_NEAR(tile->lat_north, 35.0 + range / 111, 1e-5);
  EXPECT_NEAR(tile->lon_west, -97.0 - range / (111 * c), 1e-4);
  // Partial cells are rounded up: 15 / 111 is 0.1351°, twice that is 27.03 cells, so 28 rows; the
  // wider longitude span gives 33 columns.
  EXPECT_EQ(tile->ny, static_cast<std::size_t>(std::ceil(2 * (range / 111) / 0.01)));
  EXPECT_EQ(tile->nx, static_cast<std::size_t>(std::ceil(2 * (range / (111 * c)) / 0.01)));
  ASSERT_EQ(tile->values.size(), tile->nx * tile->ny);
  std::size_t data = 0;
  for (std::size_t i = 0; i < tile->ny; ++i) {
    for (std::size_t j = 0; j < tile->nx; ++j) {
      // Offset of the cell centre from the radar in km; the half cell matters because a cell takes
      // the value found at its centre.
      const double y = (tile->lat_north - (i + 0.5) * 0.01 - 35.0) * 111;
      const double x = (tile->lon_west + (j + 0.5) * 0.01 + 97.0) * 111 * c;
      const double r = std::hypot(x, y);
      const float v = tile->values[i * tile->nx + j];
      // The 10 m on either side of the 5 km and 15 km edges is not judged, since rounding may put
      // a centre there on either side.
      if (r < 4.99 || r > 15.01) {
        EXPECT_TRUE(std::isnan(v)) << r;  // inside the first bin, or beyond the last
      } else if (r > 5.01 && r < 14.99) {
        EXPECT_EQ(v, dbz(100)) << r;
        ++data;
      }
    }
  }
  EXPECT_GT(data, 550u);  // the annulus is about 630 km² of 1 km² cells
}

// Azimuths fall into 720 slots of half a degree. The radials below overlap, wrap and leave gaps,
// and each slot is then read back from the tile.
TEST(Mosaic, AzimuthSlots) {
  nexrad_level3::Level3Product p;
  p.lat = 0;
  p.lon = 0;
  // The first threshold is the value at level 2 and the second the step, both in tenths: level 10
  // gives 8 dBZ, level 30 gives 28.
  p.thresholds[0] = 0;
  p.thresholds[1] = 10;  // 1 dBZ per level from 0
  nexrad_level3::RadialImage image;
  image.first_bin = 0;
  // A slot is only about 0.9 km wide at 100 km, less than a 1.1 km cell, so a short image could
  // leave the narrow slots near north without a cell centre.
  image.nbins = 1800;  // long enough that cells lie within half a degree of north
  auto radial = [](float start, float width, std::uint8_t level) {
    return nexrad_level3::Level3Radial{std::vector<std::uint8_t>(1800, level), start, width};
  };
  image.radials = {radial(0.0f, 1.0f, 10),    // slots 0 and 1
                   radial(0.5f, 0.5f, 20),    // slot 1 is taken: nothing
                   radial(1.0f, 0.2f, 30),    // still one slot: 2
                   radial(-90.0f, 0.5f, 40),  // slot 540
                   radial(450.5f, 0.5f, 0),   // slot 181: below threshold
                   radial(91.0f, 0.5f, 1)};   // slot 182: range folded
  p.radials = image;
  // The scan time of 1 s is used in preference to the current time of 2 s.
  auto tile = mosaic_tile_from_product("X", p, at_s(1), at_s(2));
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->time, at_s(1));
  std::map<int, std::set<float>> by_slot;
  for (std::size_t i = 0; i < tile->ny; ++i) {
    for (std::size_t j = 0; j < tile->nx; ++j) {
      const double y = (tile->lat_north - (i + 0.5) * 0.01) * 111;
      const double x = (tile->lon_west + (j + 0.5) * 0.01) * 111;
      // Passing x (east) first gives degrees clockwise from north; the western half comes out
      // negative and is shifted by 360.
      double az = std::atan2(x, y) * 180 / kPi;
      if (az < 0) az += 360;
      const double half = az * 2;
      if (std::fabs(half - std::round(half)) < 0.02 || std::hypot(x, y) < 1) continue;  // on a slot edge
      const float v = tile->values[i * tile->nx + j];
      // NaN has no place in an ordered set, so -1 stands for it; the levels used here give 8, 18,
      // 28 or 38.
      by_slot[static_cast<int>(half)].insert(std::isnan(v) ? -1.0f : v);
    }
  }
  // A set with one element proves that the slot is uniform. A slot no cell fell into yields an
  // empty set and fails the comparison.
  EXPECT_EQ(by_slot[0], (std::set<float>{8}));
  EXPECT_EQ(by_slot[1], (std::set<float>{8}));
  EXPECT_EQ(by_slot[2], (std::set<float>{28}));
  // No radial covers 1.5° to 2.0°: the 0.2° wide one at 1.0° fills slot 2 and does not spread
  // further.
  EXPECT_EQ(by_slot[3], (std::set<float>{-1}));
  EXPECT_EQ(by_slot[540], (std::set<float>{38}));
  EXPECT_EQ(by_slot[181], (std::set<float>{-1}));
  EXPECT_EQ(by_slot[182], (std::set<float>{-1}));

  // No radial layer, or no radials: no tile. An increment of 0: a tile of NaN.
  nexrad_level3::Level3Product none;
  EXPECT_FALSE(mosaic_tile_from_product("X", none, {}, at_s(0)));
  none.radials = nexrad_level3::RadialImage{};
  EXPECT_FALSE(mosaic_tile_from_product("X", none, {}, at_s(0)));
  p.thresholds[1] = 0;
  auto flat = mosaic_tile_from_product("X", p, {}, at_s(0));
  ASSERT_TRUE(flat);
  for (float v : flat->values) ASSERT_TRUE(std::isnan(v));
}

TEST(Mosaic, HugeBinCountsAndPolesStayBounded) {
  nexrad_level3::Level3Product p;
  p.lat = 89.9f;
  p.lon = 10;
  nexrad_level3::RadialImage image;
  // First bin and bin count add up to 131070 bins, over 32000 km, so the tile size has to come
  // from the cap.
  image.first_bin = 65535;
  image.nbins = 65535;
  // The radial holds 4 levels although the image announces 65535 bins; the levels that are absent
  // must not be read.
  image.radials = {{std::vector<std::uint8_t>(4, 50), 0, 1}};
  p.radials = image;
  auto tile = mosaic_tile_from_product("X", p, {}, at_s(0));
  ASSERT_TRUE(tile);
  // The range is capped, and the cosine floor of 0.05 bounds the longitude extent.
  EXPECT_NEAR(tile->lon_east - tile->lon_west, 2 * kMaxMosaicRangeKm / (111 * 0.05), 1e-6);
  EXPECT_NEAR(tile->lat_north - tile->lat_south, 2 * kMaxMosaicRangeKm / 111, 1e-9);
}

TEST(Mosaic, NearestSiteWinsWhereCoverageMeets) {
  // Three sites whose 60 km disks overlap; the eastern one shows the strongest echo.
  FakeBucket bucket;
  bucket.products["AAA"] = n0b(35.0, -97.0, 240, 100);  // 17 dBZ
  bucket.products["BBB"] = n0b(35.0, -96.2, 240, 150);  // 42 dBZ
  bucket.products["CCC"] = n0b(35.5, -96.6, 240, 200);  // 67 dBZ
  bucket.times["AAA"] = at_s(300);
  bucket.times["BBB"] = at_s(100);
  bucket.times["CCC"] = at_s(200);
  // DOWN has no product. Its failed fetch only drops it from the site list and does not fail the
  // mosaic.
  const std::vector<std::string> sites = {"KAAA", "KBBB", "DOWN", "KCCC"};
  auto m = build_level3_mosaic(bucket.fetcher(), sites);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->sites, (std::vector<std::string>{"KAAA", "KBBB", "KCCC"}));
  // The time span comes from the tiles, not from the order of the sites: KBBB, second in the list,
  // is the oldest.
  EXPECT_EQ(m->oldest, at_s(100));
  EXPECT_EQ(m->newest, at_s(300));
  ASSERT_EQ(m->values.size(), m->nx * m->ny);
  EXPECT_EQ(bucket.asked.size(), 4u);

  struct Site {
    double lat, lon;
    float v;
  };
  const std::vector<Site> s = {{35.0, -97.0, dbz(100)}, {35.0, -96.2, dbz(150)}, {35.5, -96.6, dbz(200)}};
  const double reach_lat = 60.0 / 111;
  std::size_t checked = 0, contested = 0;
  for (std::size_t r = 0; r < m->ny; ++r) {
    for (std::size_t c = 0; c < m->nx; ++c) {
      const double lat = m->lat_north - (r + 0.5) * 0.01;
      const double lon = m->lon_west + (c + 0.5) * 0.01;
      // Sites covering the cell centre (well inside their disks), by the mosaic's distance.
      std::vector<std::pair<double, std::size_t>> covering;
      for (std::size_t k = 0; k < s.size(); ++k) {
        // Distances are in degrees of latitude, with longitude scaled by the cosine at each site's
        // own latitude.
        const double cs = std::cos(s[k].lat * kPi / 180);
        const double dl = lat - s[k].lat, dn = (lon - s[k].lon) * cs;
        // Pulling the rim in by 0.03°, about 3 km, keeps cells on the edge of a disk out of the
        // check.
        if (std::hypot(dl, dn) < reach_lat - 0.03) covering.push_back({dl * dl + dn * dn, k});
      }
      if (covering.empty()) continue;
      std::sort(covering.begin(), covering.end());
      // Leave out cells too close to a bisector for the 0.01° cells to decide.
      if (covering.size() > 1 && std::sqrt(covering[1].first) - std::sqrt(covering[0].first) < 0.03) continue;
      const float v = m->values[r * m->nx + c];
      // Distance decides, not strength: a cell closer to KAAA than to KCCC must show 17 dBZ even
      // where KCCC reports 67.
      ASSERT_EQ(v, s[covering[0].second].v) << lat << " " << lon;
      ++checked;
      contested += covering.size() > 1;
    }
  }
  EXPECT_GT(checked, 10000u);
  EXPECT_GT(contested, 2000u);  // the rule was exercised where the disks overlap
}

TEST(Mosaic, MergeTiesAndBounds) {
  // Builds a tile of 10 by 10 cells, 0.1° on a side, filled with one value; w and n are its west
  // and north edges.
  auto tile = [](std::string site, double w, double n, float v, std::int64_t t) {
    MosaicTile x;
    x.site = std::move(site);
    x.nx = 10;
    x.ny = 10;
    x.lon_west = w;
    x.lon_east = w + 0.1;
    x.lat_north = n;
    x.lat_south = n - 0.1;
    x.values.assign(100, v);
    x.time = at_s(t);
    return x;
  };
  // Identical footprints: every cell is a tie and the earlier tile keeps it.
  auto m = merge_mosaic_tiles({tile("A", 0, 1, 5, 7), tile("B", 0, 1, 9, 7)});
  ASSERT_TRUE(m);
  EXPECT_EQ(m->nx, 10u);
  EXPECT_EQ(m->ny, 10u);
  for (float v : m->values) ASSERT_EQ(v, 5.0f);
  EXPECT_EQ(m->oldest, m->newest);

  // Disjoint tiles: outer bounds, NaN between them.
  auto d = merge_mosaic_tiles({tile("A", 0, 1, 5, 1), tile("B", 0.5, 0.5, 9, 2)});
  ASSERT_TRUE(d);
  EXPECT_DOUBLE_EQ(d->lon_west, 0);
  EXPECT_DOUBLE_EQ(d->lon_east, 0.6);
  EXPECT_DOUBLE_EQ(d->lat_north, 1);
  EXPECT_DOUBLE_EQ(d->lat_south, 0.4);
  EXPECT_EQ(d->nx, 60u);
  EXPECT_EQ(d->ny, 60u);
  // Row 0 is the north edge, so the first value is A's north-west corner, the last is B's
  // south-east corner, and the south-west corner belongs to neither.
  EXPECT_EQ(d->values[0], 5.0f);
  EXPECT_EQ(d->values[59 * 60 + 59], 9.0f);
  EXPECT_TRUE(std::isnan(d->values[59 * 60 + 0]));

  EXPECT_FALSE(merge_mosaic_tiles({}));
}

TEST(Mosaic, NoSitesOrAllFailing) {
  FakeBucket bucket;
  EXPECT_FALSE(build_level3_mosaic(bucket.fetcher(), {}));
  const std::vector<std::string> sites = {"KAAA", "KBBB"};
  EXPECT_FALSE(build_level3_mosaic(bucket.fetcher(), sites));
  // The two sites now fail for different reasons, one in parsing and one for want of a product;
  // with no tile left the build fails.
  bucket.products["AAA"] = {1, 2, 3};  // undecodable
  EXPECT_FALSE(build_level3_mosaic(bucket.fetcher(), sites));
}

// End to end through the client: the bucket listing and objects served by a
// loopback server; one site has nothing listed today or yesterday.
TEST(Mosaic, FromTheLevel3Bucket) {
  test_support::FixtureServer server;
  // Maps the listing prefix (site, product, day) to the one key under it. INX has a key only for
  // the day before, and FDR has none.
  const std::map<std::string, std::string> keys = {{"TLX_N0B_2026_12_15", "TLX_N0B_2026_12_15_05_40_12"},
                                                   {"INX_N0B_2026_12_14", "INX_N0B_2026_12_14_23_58_01"}};
  // An unknown prefix still gets status 200 with an empty listing, so KFDR drops out for lack of
  // data and not through an HTTP error.
  server.route("GET", "/", [&](const test_support::FixtureRequest& r) {
    const auto prefix = r.query_param("prefix").value_or("");
    std::string xml = "<ListBucketResult><Prefix>" + prefix + "</Prefix>";
    if (auto it = keys.find(prefix); it != keys.end())
      xml += "<Contents><Key>" + it->second + "</Key></Contents>";
    return test_support::FixtureResponse{
        200, {{"Content-Type", "application/xml"}}, xml + "</ListBucketResult>"};
  });
  // Each volume began a few minutes before the time its key names.
  using namespace std::chrono_literals;
  const auto tlx = n0b(35.333, -97.278, 200, 120, 0, std::chrono::sys_days(2026y / 12 / 15) + 5h + 36min);
  const auto inx = n0b(36.175, -95.564, 200, 60, 0, std::chrono::sys_days(2026y / 12 / 14) + 23h + 54min);
  server.file("/TLX_N0B_2026_12_15_05_40_12", std::string(tlx.begin(), tlx.end()));
  server.file("/INX_N0B_2026_12_14_23_58_01", std::string(inx.begin(), inx.end()));

  base::HttpClientOptions options;
  // Sends requests meant for the public bucket to the loopback server.
  options.rewrites = {{std::string(level3::kLevel3BucketUrl), server.base_url()}};
  base::HttpClient client(options);
  // Fixes the time at 06:00 on 15 December, which makes the TLX key today's and the INX key
  // yesterday's.
  base::VirtualClock clock(base::SysTime(std::chrono::sys_days(std::chrono::year(2026) / 12 / 15)) +
                           std::chrono::hours(6));
  const std::vector<std::string> sites = {"KTLX", "KFDR", "KINX"};
  auto m = build_level3_mosaic(client, sites, clock);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->sites, (std::vector<std::string>{"KTLX", "KINX"}));
  using namespace std::chrono;
  // 05:40:12 is the time in the key; the volume time inside the product, 05:36, does not show up
  // here.
  EXPECT_EQ(m->newest, MosaicTime(sys_days(2026y / 12 / 15) + hours(5) + minutes(40) + seconds(12)));
  EXPECT_EQ(m->oldest, MosaicTime(sys_days(2026y / 12 / 14) + hours(23) + minutes(58) + seconds(1)));
  // The cell over each radar's near range shows that radar's echo.
  auto value_at = [&](double lat, double lon) {
    // The casts truncate towards the cell holding the point, so the point must lie inside the
    // mosaic.
    const auto r = static_cast<std::size_t>((m->lat_north - lat) / 0.01);
    const auto c = static_cast<std::size_t>((lon - m->lon_west) / 0.01);
    return m->values[r * m->nx + c];
  };
  // 0.1° north is about 11 km out, well within the 50 km that 200 bins reach and far beyond the
  // reach of the other radar.
  EXPECT_EQ(value_at(35.333 + 0.1, -97.278), dbz(120));
  EXPECT_EQ(value_at(36.175 - 0.1, -95.564), dbz(60));
}

}  // namespace
}  // namespace dezova
