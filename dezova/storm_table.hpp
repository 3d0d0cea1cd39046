#pragma once
// Helpers of the storm-cell table reader: storm identifiers among a table's
// tokens, and the cell a storm-product position belongs to.

#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <string_view>

namespace dezova {

// Two ASCII characters, letters or digits, at least one of each ("A0", "0A").
bool is_storm_cell_id(std::string_view text);

// The nearest cell of origin 0 within 10 km of (lon, lat), the earlier one on
// equal distances. `Cell` is the storm-cell record: `lat`, `lon` and `origin`.
template <class Cell>
std::optional<std::size_t> nearest_storm_cell(std::span<const Cell> cells, double lon, double lat) {
  const double c = std::cos(lat * std::numbers::pi / 180.0);
  std::optional<std::size_t> best;
  double best_d = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].origin != 0) continue;
    const double dy = 111.32 * (cells[i].lat - lat);
    const double dx = 111.32 * c * (cells[i].lon - lon);
    const double d = std::sqrt(dy * dy + dx * dx);
    if (!(d <= 10.0)) continue;
    if (!best || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

}  // namespace dezova
