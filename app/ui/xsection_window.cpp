/*
 * Rules without any drawing: the caller passes in its state and uses the results.
 */
#include "app/ui/xsection_window.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace gustline {

// The width is at least 200, and the height is 0.4 of it, held between 120 and 260: 500 gives 200,
// 1000 gives 260.
PanelSize xsection_panel_size(float available_width) {
  const float w = std::max(available_width, 200.0f);
  return {w, std::min(260.0f, std::max(120.0f, 0.4f * w))};
}

void pick_xsection_moment(dezova::Moment& selected, bool& changed, dezova::Moment clicked) {
  if (clicked == selected) return;
  selected = clicked;
  changed = true;
}

std::string xsection_header_text(double length_km, float top_km) {
  return fmt::format("Length {:.0f} km · top {:.0f} km", length_km, top_km);
}

}  // namespace gustline
