#pragma once
// The cross-section image: the section's cells coloured with the moment's
// colour table, top row at the section's top, point A at the left.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <array>
#include <string>
#include <string_view>

#include "app/render/colormap.hpp"
#include "app/image/image.hpp"
#include "dezova/analysis/cross_section.hpp"
#include "dezova/radar/moment.hpp"

namespace gustline {

// Cells without a colour (empty, below the first stop, NaN, or missing from a
// short list) are this opaque dark grey.
inline constexpr Rgba kXsectionBackground{18, 18, 18, 255};

// Cell (column x, row y) at index y × columns + x.
RgbaImage render_xsection_image(std::span<const std::optional<float>> cells, std::size_t columns,
                                std::size_t rows, std::span<const ColorStop> stops);
// The section as built: `columns` pixels wide, `rows` high, point A at the left.
RgbaImage render_xsection_image(const dezova::CrossSection& section, std::span<const ColorStop> stops);

// The image panel's size in points for the width available.
struct PanelSize {
  float width, height;
};
PanelSize xsection_panel_size(float available_width);

// The moments the window offers, with their short names and hover texts.
struct XsectionMomentChoice {
  dezova::Moment moment;
  std::string_view name;
  std::string_view hover;
};
inline constexpr std::array<XsectionMomentChoice, 3> kXsectionMoments = {{
    {dezova::Moment::Reflectivity, "REF", "Rain intensity (reflectivity)"},
    {dezova::Moment::Velocity, "VEL", "Wind toward/away (velocity)"},
    {dezova::Moment::CorrelationCoefficient, "CC", "Debris and mixtures (CC)"},
}};

// A click on a moment button: another moment becomes the selection and sets
// `changed` (the owner then builds a new section); the selected one changes nothing.
void pick_xsection_moment(dezova::Moment& selected, bool& changed, dezova::Moment clicked);

// "Length 42 km · top 18 km"
std::string xsection_header_text(double length_km, float top_km);

}  // namespace gustline
