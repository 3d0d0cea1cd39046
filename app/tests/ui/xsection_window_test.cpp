#include "app/ui/xsection_window.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace gustline {
namespace {

Rgba xsection_window_pixel(const RgbaImage& img, std::size_t x, std::size_t y) {
  const auto* p = &img.pixels[(y * img.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

const std::vector<ColorStop> kStops = {{10, {0, 0, 0, 128}, Rgba{255, 0, 0, 128}, false},
                                       {50, {0, 255, 0, 255}, {}, true}};

TEST(XsectionImage, ColoursCellsAndFillsTheRest) {
  // 3 columns × 2 rows, one cell short.
  const std::vector<std::optional<float>> cells = {30.0f, 5.0f, std::nullopt, NAN, 60.0f};
  const auto img = render_xsection_image(cells, 3, 2, kStops);
  EXPECT_EQ(img.width, 3u);
  EXPECT_EQ(img.height, 2u);
  ASSERT_EQ(img.pixels.size(), 24u);
  EXPECT_EQ(xsection_window_pixel(img, 0, 0), (Rgba{128, 0, 0, 128}));  // translucent stops keep their alpha
  EXPECT_EQ(xsection_window_pixel(img, 1, 0), kXsectionBackground);     // below the first stop
  EXPECT_EQ(xsection_window_pixel(img, 2, 0), kXsectionBackground);     // empty
  EXPECT_EQ(xsection_window_pixel(img, 0, 1), kXsectionBackground);     // not a number
  EXPECT_EQ(xsection_window_pixel(img, 1, 1), (Rgba{0, 255, 0, 255}));  // top row is row 0: cell 4 is (1, 1)
  EXPECT_EQ(xsection_window_pixel(img, 2, 1), kXsectionBackground);     // beyond the list
}

TEST(XsectionImage, EmptyGridOrTableIsDark) {
  const std::vector<std::optional<float>> empty(300 * 120);
  const auto img = render_xsection_image(empty, 300, 120, kStops);
  for (std::size_t i = 0; i < img.pixels.size(); i += 4)
    ASSERT_EQ((Rgba{img.pixels[i], img.pixels[i + 1], img.pixels[i + 2], img.pixels[i + 3]}),
              kXsectionBackground);
  const std::vector<std::optional<float>> full(6, 60.0f);
  const auto none = render_xsection_image(full, 3, 2, {});
  EXPECT_EQ(xsection_window_pixel(none, 2, 1), kXsectionBackground);
}

TEST(XsectionImage, BuiltSectionKeepsItsTopAtTheTopAndAAtTheLeft) {
  dezova::CrossSection section;
  section.cells.assign(section.columns * section.rows, std::nullopt);
  section.cells[0] = 30.0f;                // column 0 (A), row 0 (18 km)
  section.cells[119 * 300 + 299] = 60.0f;  // column 299 (B), ground
  const auto img = render_xsection_image(section, kStops);
  EXPECT_EQ(img.width, 300u);
  EXPECT_EQ(img.height, 120u);
  EXPECT_EQ(xsection_window_pixel(img, 0, 0), (Rgba{128, 0, 0, 128}));
  EXPECT_EQ(xsection_window_pixel(img, 299, 119), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(xsection_window_pixel(img, 0, 119), kXsectionBackground);
  EXPECT_EQ(xsection_window_pixel(img, 299, 0), kXsectionBackground);
}

TEST(XsectionImage, PanelSize) {
  struct Case {
    float avail, w, h;
  };
  for (const auto& c :
       std::vector<Case>{{150, 200, 120}, {200, 200, 120}, {400, 400, 160}, {1000, 1000, 260}}) {
    const auto s = xsection_panel_size(c.avail);
    EXPECT_EQ(s.width, c.w) << c.avail;
    EXPECT_EQ(s.height, c.h) << c.avail;
  }
}

TEST(XsectionWindow, MomentChoiceAndHeader) {
  auto selected = dezova::Moment::Reflectivity;
  bool changed = false;
  pick_xsection_moment(selected, changed, dezova::Moment::Reflectivity);
  EXPECT_FALSE(changed);
  pick_xsection_moment(selected, changed, dezova::Moment::CorrelationCoefficient);
  EXPECT_TRUE(changed);
  EXPECT_EQ(selected, dezova::Moment::CorrelationCoefficient);
  EXPECT_EQ(kXsectionMoments[1].name, "VEL");
  EXPECT_EQ(kXsectionMoments[2].hover, "Debris and mixtures (CC)");
  EXPECT_EQ(xsection_header_text(42.4, 18.0f), "Length 42 km · top 18 km");
  EXPECT_EQ(xsection_header_text(99.6, 18.0f), "Length 100 km · top 18 km");
}

}  // namespace
}  // namespace gustline
