#pragma once
// The look of the vector basemaps: fixed colour tables per style and the
// rules that colour a feature of a source layer by its class. Colours are
// 8-bit sRGB here; vertices carry them linear.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/tiles/basemap.hpp"

namespace gustline {

// The index picks the row of every table; the order never changes.
enum class VectorStyle : std::uint8_t { Dark, Light, HybridSatellite, Liberty, Bright, Positron, Midnight };

inline constexpr std::size_t kVectorStyleCount = 7;

using Rgba8 = std::array<std::uint8_t, 4>;

struct VectorStyleColors {
  bool has_background = false;
  Rgba8 background{};
  Rgba8 label_text{};
  Rgba8 label_halo{};
};

struct LineStyle {
  Rgba8 color{};
  float width = 0;  // screen pixels
  bool operator==(const LineStyle&) const = default;
};

VectorStyleColors vector_style_colors(VectorStyle style);

// The style a vector basemap kind is drawn in; none for every other kind.
std::optional<VectorStyle> vector_style_for(BasemapKind kind);

// 0xRRGGBB of a polygon of `layer` whose "class" reads `cls`; none: not drawn.
std::optional<std::uint32_t> vector_fill_color(VectorStyle style, std::string_view layer,
                                               std::string_view cls);

// For "boundary" the third argument is the admin level as text, otherwise the class.
std::optional<LineStyle> vector_line_style(VectorStyle style, std::string_view layer, std::string_view cls);

// The outline under a road of "transportation".
std::optional<LineStyle> vector_casing_style(VectorStyle style, std::string_view cls);

float srgb_to_linear(std::uint8_t channel);

}  // namespace gustline
