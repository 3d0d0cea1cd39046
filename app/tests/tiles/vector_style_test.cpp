// The vector basemap's colour tables and feature rules.

#include "app/tiles/vector_style.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace gustline {
namespace {

// The list is kept by hand, so a style added to the enum escapes the boundary loop in LineRules
// until it is added here as well.
constexpr VectorStyle kAll[] = {VectorStyle::Dark,    VectorStyle::Light,  VectorStyle::HybridSatellite,
                                VectorStyle::Liberty, VectorStyle::Bright, VectorStyle::Positron,
                                VectorStyle::Midnight};

// Takes a packed 0xRRGGBB value. Each cast keeps only the low eight bits, so 0xA8CCDF becomes 168,
// 204, 223. Bits above the low 24 are dropped and alpha is fixed at 255.
Rgba8 rgb(std::uint32_t c) {
  return {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c),
          255};
}

TEST(VectorStyles, BackdropAndLabelColours) {
  const auto dark = vector_style_colors(VectorStyle::Dark);
  EXPECT_TRUE(dark.has_background);
  EXPECT_EQ(dark.background, rgb(0x111318));
  EXPECT_EQ(dark.label_text, rgb(0xC8D0DA));
  EXPECT_EQ(dark.label_halo, rgb(0x0B0D11));
  const auto hybrid = vector_style_colors(VectorStyle::HybridSatellite);
  // Without a background the decoder adds no backdrop quad, so an empty tile in this style gives
  // no vertices at all.
  EXPECT_FALSE(hybrid.has_background);
  EXPECT_EQ(hybrid.label_text, rgb(0xFFFFFF));
  EXPECT_EQ(hybrid.label_halo, rgb(0x000000));
  EXPECT_EQ(vector_style_colors(VectorStyle::Midnight).background, rgb(0x070A12));
  EXPECT_EQ(vector_style_colors(VectorStyle::Positron).label_text, rgb(0x555555));
}

TEST(VectorStyles, KindsMapToTheirStyles) {
  EXPECT_EQ(vector_style_for(BasemapKind::dark), VectorStyle::Dark);
  EXPECT_EQ(vector_style_for(BasemapKind::hybrid_satellite), VectorStyle::HybridSatellite);
  EXPECT_EQ(vector_style_for(BasemapKind::midnight), VectorStyle::Midnight);
  EXPECT_EQ(vector_style_for(BasemapKind::liberty), VectorStyle::Liberty);
  // A kind with no vector style gives an empty optional, which EXPECT_FALSE reads as false.
  EXPECT_FALSE(vector_style_for(BasemapKind::osm));
  EXPECT_FALSE(vector_style_for(BasemapKind::automatic));
}

TEST(VectorStyles, FillRules) {
  struct Case {
    VectorStyle style;
    std::string_view layer, cls;
    // Fills are compared as the packed 0xRRGGBB number, not as Rgba8 like the line colours. An
    // empty value means the feature gets no fill.
    std::optional<std::uint32_t> want;
  };
  // Water takes its colour whatever the class, while landcover and landuse choose by class and
  // leave an unlisted one unfilled. A road layer gets no fill even for a class that has a line
  // style.
  const Case cases[] = {
      {VectorStyle::Liberty, "water", "anything", 0xA8CCDF},
      {VectorStyle::Liberty, "park", "", 0xD2E8C0},
      {VectorStyle::Dark, "building", "", 0x1D2028},
      {VectorStyle::Light, "landcover", "forest", 0xD6E0CF},
      {VectorStyle::Light, "landcover", "farmland", 0xD9E8D2},
      {VectorStyle::Light, "landcover", "sand", std::nullopt},
      {VectorStyle::Bright, "landuse", "cemetery", 0xE2F2DA},
      {VectorStyle::Bright, "landuse", "industrial", 0xF6F4F0},
      {VectorStyle::Bright, "landuse", "Industrial", std::nullopt},  // exact comparison
      {VectorStyle::Bright, "landuse", "retail", std::nullopt},
      {VectorStyle::Midnight, "landuse", "residential ", std::nullopt},
      {VectorStyle::Positron, "transportation", "motorway", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vector_fill_color(c.style, c.layer, c.cls), c.want) << c.layer << "/" << c.cls;
  for (std::string_view layer : {"water", "park", "building", "landcover", "landuse"})
    EXPECT_FALSE(vector_fill_color(VectorStyle::HybridSatellite, layer, "park")) << layer;
}

TEST(VectorStyles, LineRules) {
  struct Case {
    VectorStyle style;
    std::string_view layer, cls;
    std::optional<LineStyle> want;
  };
  // The class is compared as text, so a trailing space, a capital or a leading zero finds no rule.
  // For boundaries the class slot carries the admin level, hence "02" is not level 2.
  const Case cases[] = {
      {VectorStyle::Liberty, "transportation", "motorway", LineStyle{rgb(0xF29A6A), 2.2f}},
      {VectorStyle::Dark, "transportation", "tertiary", LineStyle{rgb(0x2C323B), 1.05f}},
      {VectorStyle::Dark, "transportation", "street", LineStyle{rgb(0x23282F), 0.85f}},
      {VectorStyle::Dark, "transportation", "track", LineStyle{rgb(0x23282F), 0.55f}},
      {VectorStyle::Dark, "transportation", "cycleway", LineStyle{rgb(0x23282F), 0.4f}},
      {VectorStyle::Positron, "transportation", "transit", LineStyle{rgb(0xDADADA), 0.8f}},
      {VectorStyle::Light, "waterway", "", LineStyle{rgb(0xC3D6E3), 1.0f}},
      {VectorStyle::Light, "aeroway", "runway", LineStyle{rgb(0xCDC9C0), 1.4f}},
      {VectorStyle::Bright, "boundary", "2", LineStyle{rgb(0xB2ACA4), 1.2f}},
      {VectorStyle::Bright, "boundary", "4", LineStyle{rgb(0xD0CAC2), 0.8f}},
      {VectorStyle::Bright, "boundary", "6", LineStyle{rgb(0xDEDAD2), 0.5f}},
      {VectorStyle::HybridSatellite, "transportation", "trunk", LineStyle{rgb(0xFFE9A8), 2.6f}},
      {VectorStyle::HybridSatellite, "transportation", "tertiary", LineStyle{rgb(0xF0F0F0), 1.4f}},
      {VectorStyle::HybridSatellite, "boundary", "3", LineStyle{rgb(0xE8C8C8), 1.0f}},
      {VectorStyle::HybridSatellite, "boundary", "6", std::nullopt},
      {VectorStyle::HybridSatellite, "transportation", "minor", std::nullopt},
      {VectorStyle::HybridSatellite, "waterway", "", std::nullopt},
      {VectorStyle::HybridSatellite, "aeroway", "runway", std::nullopt},
      {VectorStyle::Dark, "transportation", "motorway ", std::nullopt},
      {VectorStyle::Dark, "transportation", "Motorway", std::nullopt},
      {VectorStyle::Dark, "boundary", "02", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vector_line_style(c.style, c.layer, c.cls), c.want) << c.layer << "/" << c.cls;
  // Levels between and beyond the drawn ones must stay empty in every style, so that none falls
  // through to a neighbouring level's line.
  for (VectorStyle s : kAll)
    for (std::string_view level : {"5", "8", "10"})
      EXPECT_FALSE(vector_line_style(s, "boundary", level)) << level;
}

TEST(VectorStyles, CasingsAreWiderThanTheirRoads) {
  // The first term is the road's own width and the second what the casing adds: 4.4 in all around
  // a 2.2 motorway leaves 1.1 showing on each side. The extra parentheses keep the macro from
  // splitting its arguments at the comma inside the braces.
  EXPECT_EQ(vector_casing_style(VectorStyle::Liberty, "motorway"), (LineStyle{rgb(0xC08A5A), 2.2f + 2.2f}));
  // The width is written as a sum so that it rounds in float just as an addition does; a literal
  // 4.1f could differ in the last bit.
  EXPECT_EQ(vector_casing_style(VectorStyle::Light, "trunk"), (LineStyle{rgb(0xD8CFC0), 1.9f + 2.2f}));
  // Neighbouring floats near 4.1 lie about 4.8e-7 apart, so this tolerance allows roughly two
  // steps.
  EXPECT_NEAR(vector_casing_style(VectorStyle::Light, "trunk")->width, 4.1f, 1e-6);
  EXPECT_EQ(vector_casing_style(VectorStyle::Dark, "primary"), (LineStyle{rgb(0x0D1015), 1.6f + 1.8f}));
  EXPECT_EQ(vector_casing_style(VectorStyle::HybridSatellite, "secondary"),
            (LineStyle{rgb(0x000000), 1.4f + 1.4f}));
  // Tertiary roads have a line style in Dark yet no casing, so a missing casing does not mean a
  // missing road.
  EXPECT_FALSE(vector_casing_style(VectorStyle::Dark, "tertiary"));
  EXPECT_FALSE(vector_casing_style(VectorStyle::Dark, "minor"));
}

TEST(VectorStyles, SrgbToLinear) {
  EXPECT_EQ(srgb_to_linear(0), 0.0f);
  EXPECT_EQ(srgb_to_linear(255), 1.0f);
  // 10/255 is about 0.039, just under the sRGB threshold of 0.04045, so this value takes the
  // straight segment. 128/255 is about 0.502 and takes the power curve below.
  EXPECT_FLOAT_EQ(srgb_to_linear(10), static_cast<float>(10.0 / 255.0 / 12.92));
  EXPECT_FLOAT_EQ(srgb_to_linear(128), static_cast<float>(std::pow((128 / 255.0 + 0.055) / 1.055, 2.4)));
}

}  // namespace
}  // namespace gustline
