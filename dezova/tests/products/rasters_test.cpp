#include "dezova/products/level3/rasters.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

#include "base/numeric.hpp"
#include "level3_test_util.hpp"
#include "test-support/data.hpp"
#include "test-support/level3_writer.hpp"

namespace {

using namespace dezova::level3;
using nexrad_level3::Level3Product;
using nexrad_level3::Level3Radial;

Level3Product polar(float lat, std::uint16_t first_bin, std::uint16_t nbins,
                    std::vector<Level3Radial> radials) {
  Level3Product p;
  p.lat = lat;
  p.lon = -97.0f;
  p.radials = nexrad_level3::RadialImage{std::move(radials), first_bin, nbins};
  return p;
}

// A full circle of one-degree radials, each `bins` long at `level`.
std::vector<Level3Radial> circle(std::size_t bins, std::uint8_t level) {
  std::vector<Level3Radial> out;
  for (int a = 0; a < 360; ++a)
    out.push_back({std::vector<std::uint8_t>(bins, level), static_cast<float>(a), 1.0f});
  return out;
}

const dezova::GridTime kBuilt{std::chrono::seconds(1'700'000'000)};

// The cell whose centre is nearest `km_east`, `km_north` of the radar.
float rasters_cell_at(const dezova::ModelGrid& g, const Level3Product& p, double km_east, double km_north) {
  const double k = std::max(std::cos(static_cast<double>(p.lat) * base::kRadPerDeg), 0.05);
  const double lon = p.lon + km_east / (111.0 * k), lat = p.lat + km_north / 111.0;
  const auto c = static_cast<std::uint64_t>((lon - g.west) / 0.01);
  const auto r = static_cast<std::uint64_t>((g.north - lat) / 0.01);
  return g.values.at(r * g.nx + c);
}

TEST(Level3Raster, HalfFloats) {
  const std::pair<std::uint16_t, float> cases[] = {
      {0x0000, 0.0f},
      {0x0200, 1.0f},  // e = 0: f / 512
      {0x0001, 1.0f / 512},
      {16 << 10, 1.0f},  // 2^0
      {(17 << 10) | 512, 3.0f},
      {(10 << 10) | 256, 1.25f / 64},
      {0x8000 | (16 << 10), -1.0f},
  };
  for (const auto& [bits, value] : cases) EXPECT_FLOAT_EQ(level3_half_float(bits), value) << bits;
}

TEST(Level3Raster, DvlLevels) {
  std::array<std::uint16_t, 16> t{};
  t[0] = (17 << 10);  // linear scale 2
  t[1] = (18 << 10);  // linear offset 4
  t[2] = 20;          // log start
  t[3] = (19 << 10);  // log scale 8
  t[4] = (20 << 10);  // log offset 16
  const auto levels = dvl_levels(t);
  for (int l : {0, 1, 255}) EXPECT_TRUE(std::isnan(levels[l])) << l;
  EXPECT_FLOAT_EQ(levels[2], (2.0f - 4.0f) / 2.0f);
  EXPECT_FLOAT_EQ(levels[19], (19.0f - 4.0f) / 2.0f);
  EXPECT_FLOAT_EQ(levels[20], std::exp((20.0f - 16.0f) / 8.0f));
  EXPECT_FLOAT_EQ(levels[254], std::exp((254.0f - 16.0f) / 8.0f));
  for (auto degenerate : {0, 3, 2}) {
    auto d = t;
    if (degenerate == 0) d[0] = 0;
    if (degenerate == 3) d[3] = 0x8000;  // negative zero
    if (degenerate == 2) d[2] = 32768;
    for (float v : dvl_levels(d)) EXPECT_TRUE(std::isnan(v)) << degenerate;
  }
}

TEST(Level3Raster, EetAndHhcLevels) {
  std::array<std::uint16_t, 16> t{};
  t[0] = 0x7F;
  t[1] = 10;
  t[2] = static_cast<std::uint16_t>(-20);
  auto eet = eet_levels(t);
  EXPECT_TRUE(std::isnan(eet[0]) && std::isnan(eet[1]));
  EXPECT_FLOAT_EQ(eet[0xC6], (0x46 + 20) / 10.0f);  // the topped bit is masked off
  EXPECT_FLOAT_EQ(eet[2], 2.2f);
  t[1] = 0;
  for (float v : eet_levels(t)) EXPECT_TRUE(std::isnan(v));

  const auto hhc = hhc_levels();
  EXPECT_TRUE(std::isnan(hhc[9]));
  EXPECT_EQ(hhc[10], 10.0f);
  EXPECT_EQ(hhc[255], 255.0f);
}

TEST(Level3Raster, GridSizeAndBounds) {
  struct Case {
    float lat;
    std::uint16_t first_bin, nbins;
    double bin_km;
    std::uint64_t nx, ny;
  } cases[] = {
      {35.0f, 0, 230, 1.0, 506, 415},
      {35.0f, 0, 346, 1.0, 762, 624},
      {35.0f, 30, 200, 1.0, 506, 415},  // the range counts from the radar
      {35.0f, 0, 920, 0.25, 506, 415},
      // Near the pole the cosine is held at 0.05.
      {89.0f, 0, 230, 1.0, static_cast<std::uint64_t>(std::ceil(2 * 230 / (111 * 0.05) / 0.01)), 415},
      // A damaged bin count cannot ask for more than the longest product range.
      {35.0f, 0, 60000, 1.0, 1012, 829},
      {35.0f, 65535, 2, 1.0, 3, 2},  // the 16-bit sum wraps to 1 km
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lat << " " << c.nbins);
    const auto g = resample_level3_radials(polar(c.lat, c.first_bin, c.nbins, circle(4, 50)), hhc_levels(),
                                           c.bin_km, kBuilt);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->nx, c.nx);
    EXPECT_EQ(g->ny, c.ny);
    EXPECT_EQ(g->values.size(), c.nx * c.ny);
    EXPECT_EQ(g->valid_time, kBuilt);
    const double range = std::min(static_cast<std::uint16_t>(c.first_bin + c.nbins) * c.bin_km, 460.0);
    EXPECT_NEAR(g->north - c.lat, range / 111.0, 1e-9);
    EXPECT_NEAR(c.lat - g->south, range / 111.0, 1e-9);
    EXPECT_NEAR(g->east + 97.0, -97.0 - g->west, 1e-9);
  }
  EXPECT_FALSE(resample_level3_radials(polar(35, 0, 230, {}), hhc_levels(), 1.0, kBuilt));
  EXPECT_FALSE(resample_level3_radials(Level3Product{}, hhc_levels(), 1.0, kBuilt));
}

TEST(Level3Raster, CellsTakeTheirRadialAndBin) {
  // Level = bin number + 10 on every radial, so a cell shows which bin it read.
  std::vector<std::uint8_t> ramp(100);
  for (std::size_t b = 0; b < ramp.size(); ++b) ramp[b] = static_cast<std::uint8_t>(b + 10);
  std::vector<Level3Radial> radials;
  for (int a = 0; a < 360; ++a) radials.push_back({ramp, static_cast<float>(a), 1.0f});
  const auto p = polar(35.0f, 5, 150, radials);  // the raster reaches past the radials' data
  const auto g = *resample_level3_radials(p, hhc_levels(), 1.0, kBuilt);
  // 50 km east: bin index 50 - first bin 5 = 45.
  EXPECT_NEAR(rasters_cell_at(g, p, 50.3, 0.0), 55.0f, 1.0f);
  EXPECT_NEAR(rasters_cell_at(g, p, 0.0, -80.2), 85.0f, 1.0f);
  // Within the first bin's range, and past the radial's 100 bins: empty.
  EXPECT_TRUE(std::isnan(rasters_cell_at(g, p, 2.0, 2.0)));
  EXPECT_TRUE(std::isnan(rasters_cell_at(g, p, 107.0, 0.0)));
  // The corners lie beyond every radial.
  EXPECT_TRUE(std::isnan(g.values.front()));
  EXPECT_TRUE(std::isnan(g.values.back()));
}

TEST(Level3Raster, EarlierRadialsKeepTheirSlots) {
  // Two radials both claim slot 100 (50.0 to 50.5 degrees); a radial with no
  // width still claims one slot (270.0 to 270.5); a negative start angle wraps.
  const auto p = polar(35.0f, 0, 200,
                       {{std::vector<std::uint8_t>(200, 20), 50.0f, 0.5f},
                        {std::vector<std::uint8_t>(200, 30), 49.5f, 1.0f},
                        {std::vector<std::uint8_t>(200, 40), 270.0f, 0.0f},
                        {std::vector<std::uint8_t>(200, 50), -90.5f, 0.5f}});
  const auto g = *resample_level3_radials(p, hhc_levels(), 1.0, kBuilt);
  const double k = std::cos(static_cast<double>(p.lat) * base::kRadPerDeg);
  std::map<float, std::size_t> seen;  // value -> cells
  for (std::uint64_t r = 0; r < g.ny; ++r) {
    for (std::uint64_t c = 0; c < g.nx; ++c) {
      const double dy = (g.north - 0.01 * (r + 0.5) - p.lat) * 111.0;
      const double dx = (g.west + 0.01 * (c + 0.5) - p.lon) * 111.0 * k;
      const double az = std::fmod(std::atan2(dx, dy) / base::kRadPerDeg + 360.0, 360.0);
      const float v = g.values[r * g.nx + c];
      const double d = std::hypot(dx, dy);
      if (d >= 199.0 && d < 201.0) continue;  // the last bin's edge
      const float expected = d >= 200.0                  ? -1.0f
                             : az >= 50.0 && az < 50.5   ? 20.0f
                             : az >= 49.5 && az < 50.0   ? 30.0f
                             : az >= 270.0 && az < 270.5 ? 40.0f
                             : az >= 269.5 && az < 270.0 ? 50.0f
                                                         : -1.0f;
      if (expected < 0) {
        EXPECT_TRUE(std::isnan(v)) << az << " " << d;
      } else {
        EXPECT_EQ(v, expected) << az << " " << d;
        ++seen[v];
      }
    }
  }
  for (float v : {20.0f, 30.0f, 40.0f, 50.0f}) EXPECT_GT(seen[v], 5u) << v;
}

// The real classification product, served as the text server's latest: its
// 920 bins of a quarter kilometre reach 230 km.
TEST(Level3Raster, RealHybridClassificationProduct) {
  GUSTLINE_REQUIRE_DATA(path, "level3/LOT_HHC_2021_01_31_11_06_30");
  level3_test::Level3Services s;
  const std::string bytes = level3_test::slurp(path);
  s.put_text_product("177hh", "klot", bytes);
  const base::VirtualClock clock(*base::parse_rfc3339("2021-01-31T11:10:00Z"));
  const auto g = fetch_level3_hhc(s.client(), "KLOT", clock);
  ASSERT_TRUE(g);
  EXPECT_EQ(s.server().requests().at(0).path, level3_test::Level3Services::text_path("177hh", "klot"));
  // Valid at the product's own volume scan, not at the clock's now.
  const auto product_time = level3_test::parse(bytes).volume_time;
  ASSERT_TRUE(product_time);
  EXPECT_EQ(std::chrono::floor<std::chrono::days>(*product_time),
            std::chrono::sys_days{std::chrono::year{2021} / 1 / 31});
  EXPECT_EQ(g->valid_time, std::chrono::time_point_cast<dezova::GridTime::duration>(*product_time));
  EXPECT_NE(g->valid_time, std::chrono::time_point_cast<dezova::GridTime::duration>(clock.now()));
  const double lat = static_cast<double>(41.604f), lon = static_cast<double>(-88.085f);
  const double k = std::cos(lat * base::kRadPerDeg);
  EXPECT_EQ(g->nx, static_cast<std::uint64_t>(std::ceil(2 * 230 / (111 * k) / 0.01)));
  EXPECT_EQ(g->ny, static_cast<std::uint64_t>(std::ceil(2 * 230 / 111.0 / 0.01)));
  EXPECT_NEAR(g->west, lon - 230 / (111 * k), 1e-9);

  // Each cell against the radial found by its angle range and the bin at a
  // quarter kilometre, on a sample of cells.
  const auto product = level3_test::parse(bytes);
  std::size_t checked = 0, valued = 0;
  for (std::uint64_t r = 3; r < g->ny; r += 17) {
    for (std::uint64_t c = 5; c < g->nx; c += 13) {
      const double dy = (g->north - 0.01 * (r + 0.5) - lat) * 111.0;
      const double dx = (g->west + 0.01 * (c + 0.5) - lon) * 111.0 * k;
      const double az = std::fmod(std::atan2(dx, dy) / base::kRadPerDeg + 360.0, 360.0);
      const auto bin = static_cast<std::size_t>(std::hypot(dx, dy) / 0.25);
      float expected = std::numeric_limits<float>::quiet_NaN();
      for (const auto& radial : product.radials->radials) {
        // Whole-degree radials: slot boundaries fall on half degrees.
        if (std::floor(az) == radial.start_angle) {
          if (bin < radial.data.size() && radial.data[bin] >= 10) expected = radial.data[bin];
          break;
        }
      }
      const float got = g->values[r * g->nx + c];
      if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(got)) << r << "," << c;
      else
        EXPECT_EQ(got, expected) << r << "," << c;
      ++checked;
      valued += !std::isnan(got);
    }
  }
  EXPECT_GT(checked, 1000u);
  EXPECT_GT(valued, 100u);
}

TEST(Level3Raster, FetchersUseTheirDirectoriesAndSiteSpellings) {
  level3_test::Level3Services s;
  test_support::Level3Writer w;
  w.prod_code = 135;
  w.thresholds[0] = 0x7F;
  w.thresholds[1] = 1;
  w.layers = {test_support::radial_packet(0, 20, {{0, 3600, std::vector<std::uint8_t>(20, 0x80 | 40)}})};
  const auto bytes = w.build();
  s.put_text_product("135et", "ktjua", std::string(bytes.begin(), bytes.end()));
  const base::VirtualClock late(*base::parse_rfc3339("2026-03-16T19:27:00Z"));
  const auto eet = fetch_level3_eet(s.client(), "TJUA", late);
  ASSERT_TRUE(eet);
  // The writer's volume: day 18000 (2019-04-13) at midnight, whatever the clock says.
  EXPECT_EQ(eet->valid_time, std::chrono::time_point_cast<dezova::GridTime::duration>(
                                 base::SysTime(std::chrono::sys_days{std::chrono::year{2019} / 4 / 13})));
  EXPECT_EQ(eet->nx * eet->ny, eet->values.size());
  std::size_t forty = 0;
  for (float v : eet->values) forty += v == 40.0f;
  EXPECT_GT(forty, 0u);

  EXPECT_FALSE(fetch_level3_dvl(s.client(), "KTLX"));
  EXPECT_FALSE(fetch_level3_hhc(s.client(), "tlx"));
  const auto requests = s.server().requests();
  EXPECT_EQ(requests.at(1).path, level3_test::Level3Services::text_path("134il", "ktlx"));
  EXPECT_EQ(requests.at(2).path, level3_test::Level3Services::text_path("177hh", "ktlx"));
  EXPECT_EQ(raster_site("KTLX"), "tlx");
  EXPECT_EQ(raster_site("TLX"), "tlx");
  EXPECT_EQ(raster_site("TJUA"), "tjua");
  EXPECT_EQ(raster_site("ktlx"), "ktlx");
}

}  // namespace
