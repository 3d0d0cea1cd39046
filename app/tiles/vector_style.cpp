/*
 * Turns a style plus a feature's layer and class into colours and pixel widths by plain table
 * lookup, with no changing state and so no required order of calls. The style's number picks a row
 * of kColors or kPalettes, and a VectorStyleSlot picks the column. An empty result means "draw
 * nothing", which differs from the colour 0. The hybrid style takes a branch of its own through
 * kHybridLines. A casing is derived from the line it lies under, so widening a road widens its
 * outline too.
 */
#include "app/tiles/vector_style.hpp"

#include <cmath>
#include <initializer_list>

namespace gustline {
namespace {

// Each cast keeps the low eight bits of its shift: 0x111318 becomes {0x11, 0x13, 0x18, 255}. Alpha
// is fixed at opaque and bits above the 24th are dropped.
constexpr Rgba8 rgb(std::uint32_t c) {
  return {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c),
          255};
}

constexpr VectorStyleColors kColors[kVectorStyleCount] = {
    {true, rgb(0x111318), rgb(0xC8D0DA), rgb(0x0B0D11)},  // Dark
    {true, rgb(0xF2EFE9), rgb(0x3A3A3A), rgb(0xF7F5F0)},  // Light
    {false, {0, 0, 0, 0}, rgb(0xFFFFFF), rgb(0x000000)},  // HybridSatellite
    {true, rgb(0xF7F4EC), rgb(0x30302C), rgb(0xFBF9F3)},  // Liberty
    {true, rgb(0xFBFAF6), rgb(0x44443E), rgb(0xFDFDFA)},  // Bright
    {true, rgb(0xF4F4F2), rgb(0x555555), rgb(0xFAFAFA)},  // Positron
    {true, rgb(0x070A12), rgb(0xB8C4D8), rgb(0x03050A)},  // Midnight
};

// Unscoped, so that a slot indexes a Palette without a cast. The order is that of the columns in
// each palette row, with casing as the last, index 13 of 14; a new slot needs a new column in
// every row in use.
enum VectorStyleSlot : std::uint8_t {
  water,
  landcover,
  green,
  urban,
  building,
  major_road,
  primary_road,
  secondary_road,
  minor_road,
  rail,
  country_boundary,
  state_boundary,
  county_boundary,
  casing,
};

using Palette = std::array<std::uint32_t, 14>;

// Rows by style index; the hybrid style has no palette (its row is unused).
constexpr Palette kPalettes[kVectorStyleCount] = {
    {0x1B2733, 0x151C17, 0x152018, 0x16181D, 0x1D2028, 0x3D4450, 0x353C47, 0x2C323B, 0x23282F, 0x2A2F36,
     0x5A6470, 0x3A424C, 0x2F353D, 0x0D1015},
    {0xC3D6E3, 0xD6E0CF, 0xD9E8D2, 0xECE8E0, 0xE3DED4, 0xF6D3A0, 0xF9DFB0, 0xE9E3D5, 0xDEDACF, 0xCDC9C0,
     0x9AA0A8, 0xC4C0B8, 0xD2CEC6, 0xD8CFC0},
    {},
    {0xA8CCDF, 0xC8DCB4, 0xD2E8C0, 0xF0ECE2, 0xDFD8C8, 0xF29A6A, 0xF7BD7A, 0xFBDC9E, 0xF7F4EC, 0xB9B2A6,
     0x8C8478, 0xB6AFA2, 0xCAC3B6, 0xC08A5A},
    {0xD0E6F2, 0xDCECD4, 0xE2F2DA, 0xF6F4F0, 0xEAE5DC, 0xFFD9B0, 0xFFE8C8, 0xF4F0E6, 0xFBFAF6, 0xD8D2C8,
     0xB2ACA4, 0xD0CAC2, 0xDEDAD2, 0xE0D6C6},
    {0xD6DDE2, 0xE4E7E4, 0xE7EAE7, 0xF2F2F0, 0xE6E6E4, 0xDCDCDC, 0xE4E4E4, 0xECECEC, 0xF4F4F4, 0xDADADA,
     0xB0B0B0, 0xCCCCCC, 0xDCDCDC, 0xC4C4C4},
    {0x0D1826, 0x0C1410, 0x0D1712, 0x0E1118, 0x141824, 0x4A5570, 0x3C4560, 0x2E3548, 0x232838, 0x282E3C,
     0x5A6480, 0x38405A, 0x2A3040, 0x05070C},
};

bool one_of(std::string_view v, std::initializer_list<std::string_view> set) {
  for (std::string_view s : set)
    if (v == s) return true;
  return false;
}

// The list does not own its names. Their storage lasts because the rules are constants at
// namespace scope; a rule built inside a function and returned would point at dead storage.
struct LineRule {
  std::initializer_list<std::string_view> classes;
  VectorStyleSlot slot;
  float width;
};

// The first rule that contains the class wins, and a class in no rule is not drawn. "tertiary"
// shares the colour of "secondary" and differs only in width.
const LineRule kRoadRules[] = {
    {{"motorway"}, major_road, 2.2f},
    {{"trunk"}, major_road, 1.9f},
    {{"primary"}, primary_road, 1.6f},
    {{"secondary"}, secondary_road, 1.3f},
    {{"tertiary"}, secondary_road, 1.05f},
    {{"minor", "street"}, minor_road, 0.85f},
    {{"service", "track"}, minor_road, 0.55f},
    {{"path", "footway", "cycleway", "pedestrian"}, minor_road, 0.4f},
    {{"rail", "transit"}, rail, 0.8f},
};

// Carries its colour directly instead of a slot, since the hybrid style has no palette row to look
// one up in.
struct FixedLine {
  std::string_view layer;
  std::initializer_list<std::string_view> classes;
  std::uint32_t color;
  float width;
};

// Over imagery only the main roads and the upper boundaries are drawn, in
// colours that read on any photograph.
const FixedLine kHybridLines[] = {
    {"transportation", {"motorway", "trunk"}, 0xFFE9A8, 2.6f},
    {"transportation", {"primary"}, 0xFFF4D2, 2.0f},
    {"transportation", {"secondary", "tertiary"}, 0xF0F0F0, 1.4f},
    {"boundary", {"2"}, 0xFFD9D9, 1.6f},
    {"boundary", {"3", "4"}, 0xE8C8C8, 1.0f},
};

LineStyle line(std::uint32_t color, float width) {
  return {rgb(color), width};
}

}  // namespace

// The index is not checked, so `style` must be one of the enumerators.
VectorStyleColors vector_style_colors(VectorStyle style) {
  return kColors[static_cast<std::size_t>(style)];
}

// A new style needs a case here as well as a row in kColors and kPalettes and a higher
// kVectorStyleCount.
std::optional<VectorStyle> vector_style_for(BasemapKind kind) {
  switch (kind) {
    case BasemapKind::dark:
      return VectorStyle::Dark;
    case BasemapKind::light:
      return VectorStyle::Light;
    case BasemapKind::hybrid_satellite:
      return VectorStyle::HybridSatellite;
    case BasemapKind::liberty:
      return VectorStyle::Liberty;
    case BasemapKind::bright:
      return VectorStyle::Bright;
    case BasemapKind::positron:
      return VectorStyle::Positron;
    case BasemapKind::midnight:
      return VectorStyle::Midnight;
    default:
      return std::nullopt;
  }
}

std::optional<std::uint32_t> vector_fill_color(VectorStyle style, std::string_view layer,
                                               std::string_view cls) {
  // The hybrid palette row is all zeros, so without this return each polygon matched below would
  // come out black instead of undrawn.
  if (style == VectorStyle::HybridSatellite) return std::nullopt;
  const Palette& p = kPalettes[static_cast<std::size_t>(style)];
  if (layer == "water") return p[water];
  if (layer == "park") return p[green];
  if (layer == "building") return p[building];
  // The same class can differ by layer: in Light, "wood" is 0xD6E0CF in "landcover" but 0xD9E8D2
  // in "landuse".
  if (layer == "landcover") {
    if (one_of(cls, {"wood", "tree", "forest"})) return p[landcover];
    if (one_of(cls, {"park", "grass", "scrub", "meadow", "farmland"})) return p[green];
    return std::nullopt;
  }
  if (layer == "landuse") {
    if (one_of(cls, {"park", "wood", "pitch", "grass", "forest", "meadow", "cemetery", "golf_course",
                     "recreation_ground"}))
      return p[green];
    if (one_of(cls, {"residential", "suburb", "neighbourhood", "commercial", "industrial"})) return p[urban];
  }
  return std::nullopt;
}

std::optional<LineStyle> vector_line_style(VectorStyle style, std::string_view layer, std::string_view cls) {
  if (style == VectorStyle::HybridSatellite) {
    for (const FixedLine& r : kHybridLines)
      if (layer == r.layer && one_of(cls, r.classes)) return line(r.color, r.width);
    return std::nullopt;
  }
  // From here a slot gives the colour: Dark with "motorway" reads column 5, 0x3D4450, at 2.2
  // pixels. Waterways and aeroways ignore the class.
  const Palette& p = kPalettes[static_cast<std::size_t>(style)];
  if (layer == "waterway") return line(p[water], 1.0f);
  if (layer == "aeroway") return line(p[rail], 1.4f);
  if (layer == "transportation") {
    for (const LineRule& r : kRoadRules)
      if (one_of(cls, r.classes)) return line(p[r.slot], r.width);
    return std::nullopt;
  }
  if (layer == "boundary") {
    if (cls == "2") return line(p[country_boundary], 1.2f);
    if (cls == "3" || cls == "4") return line(p[state_boundary], 0.8f);
    if (cls == "6") return line(p[county_boundary], 0.5f);
  }
  return std::nullopt;
}

std::optional<LineStyle> vector_casing_style(VectorStyle style, std::string_view cls) {
  // Added to the whole road width, so half of it shows on either side: a Dark motorway of 2.2 gets
  // a casing of 4.4, leaving 1.1 pixels at each edge. Classes from "tertiary" down have no casing.
  float extra = 0;
  if (cls == "motorway" || cls == "trunk")
    extra = 2.2f;
  else if (cls == "primary")
    extra = 1.8f;
  else if (cls == "secondary")
    extra = 1.4f;
  else
    return std::nullopt;
  const auto road = vector_line_style(style, "transportation", cls);
  if (!road) return std::nullopt;
  const std::uint32_t colour =
      style == VectorStyle::HybridSatellite ? 0x000000 : kPalettes[static_cast<std::size_t>(style)][casing];
  return line(colour, road->width + extra);
}

// The sRGB transfer curve, with its straight part near black: channels up to 10 are divided by
// 12.92, from 11 on the power applies. 0 gives 0 and 255 gives 1.
float srgb_to_linear(std::uint8_t channel) {
  const double s = channel / 255.0;
  return static_cast<float>(s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4));
}

}  // namespace gustline
