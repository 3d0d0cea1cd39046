/*
 * Colours a grid of optional values into an opaque image, one pixel per cell. The section overload
 * passes its cells and size to the span overload, which does the work.
 */
#include "app/render/xsection_image.hpp"

#include <algorithm>

namespace gustline {

RgbaImage render_xsection_image(std::span<const std::optional<float>> cells, std::size_t columns,
                                std::size_t rows, std::span<const ColorStop> stops) {
  RgbaImage img;
  img.width = static_cast<std::uint32_t>(columns);
  img.height = static_cast<std::uint32_t>(rows);
  img.pixels.resize(columns * rows * 4);
  for (std::size_t y = 0; y < rows; ++y) {
    for (std::size_t x = 0; x < columns; ++x) {
      const std::size_t i = y * columns + x;
      Rgba c = kXsectionBackground;
      // The index test lets a list shorter than columns x rows leave its remaining pixels as
      // background.
      if (!stops.empty() && i < cells.size() && cells[i]) {
        if (auto looked = color_table_lookup(stops, *cells[i])) c = *looked;
      }
      // Four bytes a pixel: with 3 columns, x 1 and y 2 give cell 7, at byte 28.
      std::copy(c.begin(), c.end(), img.pixels.begin() + static_cast<std::ptrdiff_t>(i * 4));
    }
  }
  return img;
}

RgbaImage render_xsection_image(const dezova::CrossSection& section, std::span<const ColorStop> stops) {
  return render_xsection_image(section.cells, static_cast<std::size_t>(section.columns),
                               static_cast<std::size_t>(section.rows), stops);
}

}  // namespace gustline
