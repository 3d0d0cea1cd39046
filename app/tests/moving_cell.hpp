#pragma once
// A storm cell that is its motion alone, for the averages of the cells'
// motion that the panel and the point forecast show.

#include <optional>

#include "dezova/products/level3/storm_cell.hpp"

namespace gustline {

// Moving toward `deg` at `kt` knots; either may be missing, as in a product.
inline dezova::StormCell moving_cell(std::optional<float> deg, std::optional<float> kt) {
  dezova::StormCell c;
  c.movement_deg = deg;
  c.movement_kt = kt;
  return c;
}

}  // namespace gustline
