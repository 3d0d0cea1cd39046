#pragma once
// The cross-section window's rules: its image panel's size, the moments it
// offers and its header line. The image itself is app/render/xsection_image.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/render/xsection_image.hpp"
#include "app/settings/enums.hpp"
#include "dezova/radar/moment.hpp"

namespace gustline {

// The image panel's size in points for the width available.
struct PanelSize {
  float width, height;
};
PanelSize xsection_panel_size(float available_width);

// The moments the window offers, with their short names and hover texts
// (the moments table's labels and titles).
struct XsectionMomentChoice {
  dezova::Moment moment;
  std::string_view name;
  std::string_view hover;
};
constexpr XsectionMomentChoice xsection_moment_choice(dezova::Moment m) {
  return {m, dezova::moment_info(m).label, dezova::moment_info(m).title};
}
inline constexpr std::array<XsectionMomentChoice, 3> kXsectionMoments = {
    xsection_moment_choice(dezova::Moment::Reflectivity),
    xsection_moment_choice(dezova::Moment::Velocity),
    xsection_moment_choice(dezova::Moment::CorrelationCoefficient),
};

// A click on a moment button: another moment becomes the selection and sets
// `changed` (the owner then builds a new section); the selected one changes nothing.
void pick_xsection_moment(dezova::Moment& selected, bool& changed, dezova::Moment clicked);

// "Length 42 km · top 18 km"
std::string xsection_header_text(double length_km, float top_km);

// The section's axes: heights up the left edge, distances from A along the
// bottom. Heights read in thousands of feet where winds read in knots or
// mph (storm tops and beam heights are spoken of in kft there), else in km;
// distances are always km, as the header gives the length.
enum class XsectionHeightUnit : std::uint8_t { Km, Kft };
XsectionHeightUnit xsection_height_unit(VelocityUnit velocity);
struct XsectionTick {
  float at = 0;  // 0..1: from the bottom (heights) or from A (distances)
  std::string label;
};
struct XsectionAxes {
  std::vector<XsectionTick> heights;    // bottom up, 0 first
  std::vector<XsectionTick> distances;  // A to B, 0 first
  std::string_view height_unit;         // "km" or "kft"
  std::string_view distance_unit;       // "km"
};
// Ticks at a round step (1, 2 or 5 times a power of ten) giving at most
// `max_ticks` intervals over each span; none over a span that is not a
// positive finite number.
XsectionAxes xsection_axes(double length_km, float top_km, XsectionHeightUnit unit, int max_height_ticks = 5,
                           int max_distance_ticks = 6);
// The round step over `span` with at most `max_ticks` intervals.
double xsection_tick_step(double span, int max_ticks);

}  // namespace gustline
