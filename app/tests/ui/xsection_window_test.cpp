/*
 * Checks the cross-section view in three layers: cells coloured into an RGBA image, the tick
 * arithmetic of the axes, and the ImGui body that joins picture and axes. The image and axis tests
 * call functions directly and compare values. The last test draws through UiHarness and reads item
 * rectangles back from its recorder. The image tests share kStops and the pixel reader, so a
 * changed stop changes their expected colours.
 */
#include "app/ui/radar_tools/xsection_axes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/tests/ui_harness.hpp"
#include "app/ui/radar_tools/radar_tool_pages.hpp"

namespace gustline {
namespace {

// Pixels lie row by row, four bytes each: in an image 3 wide, (1, 1) starts at byte (1 * 3 + 1) *
// 4 = 16. There is no bounds check, so callers must stay inside the image.
Rgba xsection_window_pixel(const RgbaImage& img, std::size_t x, std::size_t y) {
  const auto* p = &img.pixels[(y * img.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// The first stop carries a second colour, so its band fades from black to red up to 50 and never
// mixes in the green of the next stop.
const std::vector<ColorStop> kStops = {{10, {0, 0, 0, 128}, Rgba{255, 0, 0, 128}, false},
                                       {50, {0, 255, 0, 255}, {}, true}};

TEST(XsectionImage, ColoursCellsAndFillsTheRest) {
  // 3 columns × 2 rows, one cell short.
  const std::vector<std::optional<float>> cells = {30.0f, 5.0f, std::nullopt, NAN, 60.0f};
  // Five cells for six places: the sixth must come out as background, not be read past the end of
  // the list.
  const auto img = render_xsection_image(cells, 3, 2, kStops);
  EXPECT_EQ(img.width, 3u);
  EXPECT_EQ(img.height, 2u);
  // 3 * 2 * 4 bytes. An ASSERT, because the reads below index straight into this buffer.
  ASSERT_EQ(img.pixels.size(), 24u);
  // 30 is halfway from 10 to 50, so red is 127.5, rounded to 128, and alpha is 128 at both ends.
  EXPECT_EQ(xsection_window_pixel(img, 0, 0), (Rgba{128, 0, 0, 128}));  // translucent stops keep their alpha
  EXPECT_EQ(xsection_window_pixel(img, 1, 0), kXsectionBackground);     // below the first stop
  EXPECT_EQ(xsection_window_pixel(img, 2, 0), kXsectionBackground);     // empty
  EXPECT_EQ(xsection_window_pixel(img, 0, 1), kXsectionBackground);     // not a number
  // 60 is above the last stop at 50, which keeps its colour for higher values.
  EXPECT_EQ(xsection_window_pixel(img, 1, 1), (Rgba{0, 255, 0, 255}));  // top row is row 0: cell 4 is (1, 1)
  EXPECT_EQ(xsection_window_pixel(img, 2, 1), kXsectionBackground);     // beyond the list
}

TEST(XsectionImage, EmptyGridOrTableIsDark) {
  const std::vector<std::optional<float>> empty(300 * 120);
  const auto img = render_xsection_image(empty, 300, 120, kStops);
  for (std::size_t i = 0; i < img.pixels.size(); i += 4)
    ASSERT_EQ((Rgba{img.pixels[i], img.pixels[i + 1], img.pixels[i + 2], img.pixels[i + 3]}),
              kXsectionBackground);
  // Parentheses make six cells of 60, which kStops would paint green, so a dark result here comes
  // from the empty table alone.
  const std::vector<std::optional<float>> full(6, 60.0f);
  const auto none = render_xsection_image(full, 3, 2, {});
  EXPECT_EQ(xsection_window_pixel(none, 2, 1), kXsectionBackground);
}

TEST(XsectionImage, BuiltSectionKeepsItsTopAtTheTopAndAAtTheLeft) {
  dezova::CrossSection section;
  // The grid takes its default dimensions and must be filled before the indexed writes. The index
  // 119 * 300 + 299 = 35999 is its last cell, given the 300 x 120 checked below.
  section.cells.assign(section.columns * section.rows, std::nullopt);
  section.cells[0] = 30.0f;                // column 0 (A), row 0 (18 km)
  section.cells[119 * 300 + 299] = 60.0f;  // column 299 (B), ground
  const auto img = render_xsection_image(section, kStops);
  EXPECT_EQ(img.width, 300u);
  EXPECT_EQ(img.height, 120u);
  EXPECT_EQ(xsection_window_pixel(img, 0, 0), (Rgba{128, 0, 0, 128}));
  EXPECT_EQ(xsection_window_pixel(img, 299, 119), (Rgba{0, 255, 0, 255}));
  // The two remaining corners must stay dark: an image flipped in one direction would put a
  // coloured cell there.
  EXPECT_EQ(xsection_window_pixel(img, 0, 119), kXsectionBackground);
  EXPECT_EQ(xsection_window_pixel(img, 299, 0), kXsectionBackground);
}

TEST(XsectionImage, PanelSize) {
  struct Case {
    float avail, w, h;
  };
  for (const auto& c :
       std::vector<Case>{{150, 200, 120}, {200, 200, 120}, {400, 400, 160}, {1000, 1000, 260}}) {
    // Width follows the available space but never drops below 200. Height is 0.4 of the width at
    // 400; the same share would give 80 at 200 and 400 at 1000, where 120 and 260 are expected
    // instead.
    const auto s = xsection_panel_size(c.avail);
    EXPECT_EQ(s.width, c.w) << c.avail;
    EXPECT_EQ(s.height, c.h) << c.avail;
  }
}

TEST(XsectionWindow, MomentChoiceAndHeader) {
  auto selected = dezova::Moment::Reflectivity;
  bool changed = false;
  // Picking the moment already selected must not raise the flag.
  pick_xsection_moment(selected, changed, dezova::Moment::Reflectivity);
  EXPECT_FALSE(changed);
  pick_xsection_moment(selected, changed, dezova::Moment::CorrelationCoefficient);
  EXPECT_TRUE(changed);
  EXPECT_EQ(selected, dezova::Moment::CorrelationCoefficient);
  // The entries are checked by index, so reordering the table breaks these lines as well as
  // renaming does.
  EXPECT_EQ(kXsectionMoments[1].name, "VEL");
  EXPECT_EQ(kXsectionMoments[2].hover, "Debris and mixtures (CC)");
  EXPECT_EQ(xsection_header_text(42.4, 18.0f), "Length 42 km · top 18 km");
  // Lengths round to the nearest kilometre: 99.6 becomes 100 where truncation would give 99.
  EXPECT_EQ(xsection_header_text(99.6, 18.0f), "Length 100 km · top 18 km");
}

TEST(XsectionAxes, RoundStepsOverTheSpan) {
  struct Case {
    double span;
    int ticks;
    double step;
  };
  // The raw step is span / ticks, raised to the next round value: 59.06 / 5 = 11.8 gives 20, and
  // 950 / 6 = 158.3 gives 200. Spans that are zero, negative or not finite give 0.
  for (const auto& c : std::vector<Case>{{18, 5, 5},      // 3.6 rounds up to 5
                                         {10, 5, 2},      // exactly 2 stays 2
                                         {59.06, 5, 20},  // 18 km in kft
                                         {120, 6, 20},
                                         {7, 6, 2},
                                         {0.8, 5, 0.2},
                                         {950, 6, 200},
                                         {0, 5, 0},
                                         {-3, 5, 0},
                                         {NAN, 5, 0},
                                         {INFINITY, 5, 0}})
    EXPECT_DOUBLE_EQ(xsection_tick_step(c.span, c.ticks), c.step) << c.span;
}

TEST(XsectionAxes, HeightsInTheUnitOfTheSettingAndDistancesInKm) {
  const auto labels = [](const std::vector<XsectionTick>& ticks) {
    std::vector<std::string> out;
    for (const auto& t : ticks) out.push_back(t.label);
    return out;
  };
  const auto km = xsection_axes(120, 18, XsectionHeightUnit::Km);
  EXPECT_EQ(km.height_unit, "km");
  // The step is 5, and 20 would lie above the 18 km top, so the ticks end at 15 and none marks the
  // top itself.
  EXPECT_EQ(labels(km.heights), (std::vector<std::string>{"0", "5", "10", "15"}));
  EXPECT_FLOAT_EQ(km.heights[3].at, 15.0f / 18.0f);
  EXPECT_EQ(labels(km.distances), (std::vector<std::string>{"0", "20", "40", "60", "80", "100", "120"}));
  EXPECT_FLOAT_EQ(km.distances.back().at, 1.0f);  // B itself
  EXPECT_FLOAT_EQ(km.distances[1].at, 20.0f / 120.0f);

  // 18 km is 59.06 kft, so with a step of 20 the ticks stop at 40. Distances stay in km whatever
  // the height unit.
  const auto kft = xsection_axes(120, 18, XsectionHeightUnit::Kft);
  EXPECT_EQ(kft.height_unit, "kft");
  EXPECT_EQ(kft.distance_unit, "km");
  EXPECT_EQ(labels(kft.heights), (std::vector<std::string>{"0", "20", "40"}));
  // 40 kft is 12.19 km: its tick stands at that share of the 18 km top.
  EXPECT_NEAR(kft.heights[2].at, 12.192 / 18.0, 1e-4);

  // A short line gets fractional steps; nothing to tick over an empty span.
  EXPECT_EQ(labels(xsection_axes(0.9, 18, XsectionHeightUnit::Km).distances),
            (std::vector<std::string>{"0.0", "0.2", "0.4", "0.6", "0.8"}));
  EXPECT_TRUE(xsection_axes(0, 18, XsectionHeightUnit::Km).distances.empty());
  EXPECT_TRUE(xsection_axes(40, 0, XsectionHeightUnit::Kft).heights.empty());

  EXPECT_EQ(xsection_height_unit(VelocityUnit::MetersPerSecond), XsectionHeightUnit::Km);
  EXPECT_EQ(xsection_height_unit(VelocityUnit::Knots), XsectionHeightUnit::Kft);
  EXPECT_EQ(xsection_height_unit(VelocityUnit::Mph), XsectionHeightUnit::Kft);
}

TEST(XsectionWindow, ThePictureStandsBetweenItsLabelledAxes) {
  test_support::UiHarness ui;
  CrossSectionWindowView view;
  view.header = xsection_header_text(120, 18);
  // The harness has no renderer, so the address of a local serves as the texture handle.
  int texture = 0;
  view.picture = {&texture, 300, 120};
  view.axes = xsection_axes(120, 18, XsectionHeightUnit::Kft);
  // Captures by reference, so a later change to view.axes shows in the next frame. The window name
  // must match the one passed to find.
  const auto draw = [&] {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({560, 500});
    ImGui::Begin("Cross-section");
    (void)draw_cross_section_body(view);
    ImGui::End();
  };
  ui.frame(draw);
  // The recorder is cleared for each frame, so the rectangles below come from this second one,
  // when ImGui already knows the content size of the first.
  ui.frame(draw);
  const auto image = ui.find("Cross-section", "section image");
  ASSERT_TRUE(image);
  // Screen y grows downward, so max_y is the ground and heights are subtracted from it.
  const float bottom = image->max_y, height = image->max_y - image->min_y;
  // Heights bottom up along the left edge, the top one with its unit, each
  // centred on its share of the picture's height.
  for (const auto& [label, kft] :
       std::vector<std::pair<std::string, double>>{{"0", 0}, {"20", 20}, {"40 kft", 40}}) {
    // "0" and "20" label both axes, so a search by label alone could return a distance. Ending
    // left of the picture singles out the height labels.
    std::optional<gustline::UiItem> found;
    for (const auto& item : ui.recorder().items())
      if (item.label == label && item.max_x <= image->min_x) found = item;
    ASSERT_TRUE(found) << label;
    // One km is 3.2808 kft, so 40 kft stands 40 / 59.06 = 0.677 of the way up.
    const double want = bottom - kft / (18 * 3.280839895) * height;
    EXPECT_NEAR((found->min_y + found->max_y) / 2, want, 1.0) << label;
  }
  // Distances under the picture from A to B, the last with its unit and
  // ending at the picture's right edge.
  const auto zero = ui.find("Cross-section", "0");
  const auto sixty = ui.find("Cross-section", "60");
  const auto end = ui.find("Cross-section", "120 km");
  ASSERT_TRUE(sixty);
  ASSERT_TRUE(end);
  EXPECT_GE(sixty->min_y, bottom);
  EXPECT_NEAR((sixty->min_x + sixty->max_x) / 2, (image->min_x + image->max_x) / 2, 1.0);
  // The last label ends at the edge instead of being centred on its tick, which keeps it from
  // running past the picture.
  EXPECT_NEAR(end->max_x, image->max_x, 0.5);
  EXPECT_GE(end->min_y, bottom);
  ASSERT_TRUE(zero);
  EXPECT_TRUE(ui.find("Cross-section", "A"));
  EXPECT_TRUE(ui.find("Cross-section", "B"));
  EXPECT_TRUE(
      ui.find("Cross-section", "A\u2192B left to right; height increases upward. Gaps = no beam coverage."));

  // The same section with winds in m/s reads its heights in km.
  view.axes = xsection_axes(120, 18, XsectionHeightUnit::Km);
  ui.frame(draw);
  EXPECT_TRUE(ui.find("Cross-section", "15 km"));
  EXPECT_FALSE(ui.find("Cross-section", "40 kft"));
}

}  // namespace
}  // namespace gustline
