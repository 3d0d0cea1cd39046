// The lowest reflectivity sweep of a real volume drawn over the plain
// background; the PNG is left in the build tree for a reviewer to look at.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/render/colormap.hpp"
#include "app/render/mercator.hpp"
#include "app/render/radar_lut.hpp"
#include "app/tests/render/fragment_reference.hpp"
#include "app/tests/render/gl_fixture.hpp"
#include "radar-archive/volume/decode.hpp"
#include "test-support/data.hpp"

namespace gustline {
namespace {

TEST(RealSweep, KlotLowestReflectivityLiesOnTheSiteWithNoDataTransparent) {
  GUSTLINE_REQUIRE_DATA(path, "level2/KLOT20220317_000842_V06");
  std::ifstream in(path, std::ios::binary);
  const radar_archive::Bytes bytes{std::istreambuf_iterator<char>(in), {}};
  const auto scan = radar_archive::decode_archive_volume(bytes);
  ASSERT_TRUE(scan) << describe(scan.error());
  const auto image = dezova::build_sweep_image(*scan, dezova::Moment::Reflectivity, 0, nullptr);
  ASSERT_TRUE(image) << image.error();

  const auto& ref_table = builtin_color_tables()[0].table;
  MapFrame f;
  f.radar = build_radar_uniform_and_lut(*image, ref_table, std::nullopt, false, std::nullopt, nullptr);
  f.draw_radar = true;
  constexpr std::uint32_t kEdge = 1000;
  // 228 km across at the site's latitude. Nine tenths of this evening's
  // visible echo lies within 62 km of the radar.
  constexpr double kZoom = 9;
  const double scale = 2 * 256 * std::exp2(kZoom) / kEdge;
  f.camera = {static_cast<float>(mercator_x(image->radar_lon)),
              static_cast<float>(mercator_y(image->radar_lat)), static_cast<float>(scale),
              static_cast<float>(-scale)};
  const RadarUpload up = *f.radar;
  GUSTLINE_OFFSCREEN(off, kEdge);
  const auto px = off.render(f);
  const auto png = test_support::generated_dir("render") / "KLOT20220317_000842_V06_reflectivity.png";
  ASSERT_TRUE(encode_png(png, px, kEdge, kEdge));

  // The site is at the image centre; its own pixel lies before the first gate.
  EXPECT_EQ(off.at(px, 500, 500), test::kBackground);
  // The drawn pixels gather around the site.
  const double km_per_px =
      40030.1736 * std::cos(image->radar_lat * 3.14159265358979 / 180) / (256 * std::exp2(kZoom));
  std::size_t drawn = 0, near_site = 0;
  for (std::uint32_t y = 0; y < kEdge; ++y)
    for (std::uint32_t x = 0; x < kEdge; ++x) {
      if (off.at(px, x, y) == test::kBackground) continue;
      ++drawn;
      if (std::hypot(x + 0.5 - 500, y + 0.5 - 500) * km_per_px < 70) ++near_site;
    }
  EXPECT_GT(drawn, 2000u);
  EXPECT_GT(near_site, drawn * 8 / 10);

  // Every stable pixel, drawn or not, matches the fragment maths: where the
  // sweep holds no data the background shows through.
  const auto c = test::compare_radar_with_reference(off, px, up, f.camera, 1);
  EXPECT_GT(c.stable, kEdge * kEdge * 8 / 10);
  EXPECT_LE(c.mismatched, c.stable / 1000) << c.mismatched << " of " << c.stable;
  std::cout << "real sweep written to " << png.string() << "\n";
}

}  // namespace
}  // namespace gustline
