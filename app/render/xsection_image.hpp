#pragma once
// The cross-section image: the section's cells coloured with the moment's
// colour table, top row at the section's top, point A at the left. The
// section window and the command-line jobs both draw it.

#include <cstdint>
#include <optional>
#include <span>

#include "app/image/image.hpp"
#include "app/render/colormap.hpp"
#include "dezova/analysis/cross_section.hpp"

namespace gustline {

// Cells without a colour (empty, below the first stop, NaN, or missing from a
// short list) are this opaque dark grey.
inline constexpr Rgba kXsectionBackground{18, 18, 18, 255};

// Cell (column x, row y) at index y × columns + x.
RgbaImage render_xsection_image(std::span<const std::optional<float>> cells, std::size_t columns,
                                std::size_t rows, std::span<const ColorStop> stops);
// The section as built: `columns` pixels wide, `rows` high, point A at the left.
RgbaImage render_xsection_image(const dezova::CrossSection& section, std::span<const ColorStop> stops);

}  // namespace gustline
