#pragma once
// The cross-section image: the section's cells coloured with the moment's
// colour table, top row at the section's top, point A at the left.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/render/colormap.hpp"

namespace gustline {

// Straight (not premultiplied) RGBA, row by row from the top.
struct RgbaImage {
  std::size_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};

// Cells without a colour (empty, below the first stop, NaN, or missing from a
// short list) are this opaque dark grey.
inline constexpr Rgba kXsectionBackground{18, 18, 18, 255};

// Cell (column x, row y) at index y × columns + x.
RgbaImage render_xsection_image(std::span<const std::optional<float>> cells, std::size_t columns,
                                std::size_t rows, std::span<const ColorStop> stops);

// The image panel's size in points for the width available.
struct PanelSize {
  float width, height;
};
PanelSize xsection_panel_size(float available_width);

}  // namespace gustline
