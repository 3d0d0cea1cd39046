#pragma once
// The cross-section window's rules: its image panel's size, the moments it
// offers and its header line. The image itself is app/render/xsection_image.

#include <array>
#include <string>
#include <string_view>

#include "app/render/xsection_image.hpp"
#include "dezova/radar/moment.hpp"

namespace gustline {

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
