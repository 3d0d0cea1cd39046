// --headless-xsection on the real KLOT volume through the executable.

#include <limits>

#include "app/headless/radar_volume.hpp"
#include "app/tests/headless/radar_job_fixture.hpp"
#include "base/number_text.hpp"
#include "dezova/analysis/cross_section.hpp"

namespace radar_jobs {
namespace {

class XsectionJob : public RadarJob {};

constexpr std::array<std::uint8_t, 4> kPanelBackground{18, 18, 18, 255};

// The summary line worked out here from the decoded volume.
std::string expected_summary(const radar_archive::RadarScan& scan, double lon1, double lat1, double lon2,
                             double lat2, std::size_t* filled_out) {
  const auto images = gustline::tilt_images(scan, dezova::Moment::Reflectivity);
  const auto section = dezova::build_cross_section(images, lon1, lat1, lon2, lat2);
  EXPECT_TRUE(section);
  std::size_t filled = 0;
  float max = std::numeric_limits<float>::lowest();
  for (const auto& c : section->cells)
    if (c) ++filled, max = std::max(max, *c);
  *filled_out = filled;
  return fmt::format("cross-section {} tilts, 300x120 panel, length {} km, filled {}/36000, max {} dBZ",
                     images.size(), base::fixed_number(section->length_km, 1), filled,
                     base::fixed_number(max, 1));
}

TEST_F(XsectionJob, PathThroughTheSiteDrawsThePanel) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  ASSERT_TRUE(put_real(kKlot));
  const auto scan = decode_real(kKlot);
  ASSERT_TRUE(scan);
  // West to east through the radar (41.60 N, 88.08 W), where the night's echoes are.
  const auto r =
      run({"--headless-xsection", "KLOT", "-88.9,41.6", "-87.3,41.6", "xs.png"}, "2022-03-17T00:30:00Z");
  ASSERT_EQ(r.status, 0) << r.err;
  std::size_t filled = 0;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_EQ(lines[0], expected_summary(*scan, -88.9, 41.6, -87.3, 41.6, &filled));
  EXPECT_EQ(lines[1], "wrote xs.png");
  // Every tilt of a clear-air volume carries reflectivity; echoes lie on the path.
  EXPECT_NE(lines[0].find(fmt::format("{} tilts", radar_archive::scan_tilt_angles(scan->sweeps).size())),
            std::string::npos);
  EXPECT_GT(filled, 100u);
  const auto png = read_png(at("xs.png"));
  ASSERT_TRUE(png);
  EXPECT_TRUE(png_sized(png, 300, 120));
  EXPECT_GT(png->count_not(kPanelBackground), 0u);
  // 18 km at the top of the panel lies above every beam within 130 km: no echo there.
  for (std::uint32_t x = 0; x < 300; ++x) EXPECT_EQ(png->at(x, 0), kPanelBackground) << x;
}

TEST_F(XsectionJob, DefaultPathFarFromTheSiteHasNothingToShow) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  ASSERT_TRUE(put_real(kKlot));
  // The default path runs along 35.3 N in Oklahoma, some 1000 km from KLOT:
  // no cell holds a value, so there is no strongest one to print.
  const auto r = run({"--headless-xsection", "KLOT"}, "2022-03-17T00:30:00Z");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(
      last_line(r.err),
      "headless xsection failed: no reflectivity along the path: every cell of the cross-section is empty");
  EXPECT_FALSE(std::filesystem::exists(at("xsection.png")));
}

TEST_F(XsectionJob, Failures) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  ASSERT_TRUE(put_real(kKlot));
  // The volume is four days old: today and the two days before list nothing.
  const auto r4 = run({"--headless-xsection", "KLOT"}, "2022-03-20T00:30:00Z");
  EXPECT_EQ(r4.status, 1);
  EXPECT_EQ(last_line(r4.err), "headless xsection failed: no volume for KLOT") << r4.err;
  EXPECT_EQ(r4.out, "");
  // A picture that could not be written as asked is refused before the volume is fetched.
  store.server().clear_requests();
  auto refused = run({"--headless-xsection", "KLOT", "-88.9,41.6", "-87.3,41.6", "xs.txt"}, "2022-03-19T23:00:00Z");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(last_line(refused.err), "--headless-xsection OUT: 'xs.txt' is not the image file to write (.png)");
  EXPECT_TRUE(store.server().requests().empty());
  EXPECT_FALSE(std::filesystem::exists(at("xs.txt")));
  // An option for a site is refused on the command line and reaches no request.
  store.server().clear_requests();
  const auto r = run({"--headless-xsection", "--klot"}, "2022-03-17T00:30:00Z");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(last_line(r.err), "--headless-xsection: unknown option --klot (--headless-xsection takes no options)");
  EXPECT_TRUE(store.requests().empty());
}

}  // namespace
}  // namespace radar_jobs
