/*
 * Checks storm cell ids, builds keys for cells and finds the tracked cell nearest to a point. The
 * functions are independent and keep no state.
 */
#include "dezova/products/level3/storm_cell.hpp"

#include <cmath>
#include <numbers>

#include <fmt/core.h>

#include "base/numeric.hpp"

namespace dezova {

bool is_storm_id(std::string_view token) {
  if (token.size() != 2) return false;
  bool letter = false, digit = false;
  for (const char ch : token) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= '0' && c <= '9')
      digit = true;
    else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
      letter = true;
    else
      return false;
  }
  // Either order passes, "A0" or "0A"; "AA" and "12" do not.
  return letter && digit;
}

std::string storm_cell_key(const StormCell& cell) {
  if (cell.origin != kCellFromDetection) return cell.id;
  // The rounded position is part of the key, so a detected cell that moves by 0.0001 degree gets a
  // new one.
  return fmt::format("{}@{:.4f},{:.4f}", cell.id, cell.lat, cell.lon);
}

std::optional<std::size_t> nearest_cell_within_10km(const std::vector<StormCell>& cells, double lon,
                                                    double lat) {
  const double c = std::cos(lat * base::kRadPerDeg);
  std::optional<std::size_t> best;
  double best_d = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].origin != kCellFromTracking) continue;
    const double dy = (cells[i].lat - lat) * 111.32;
    const double dx = (cells[i].lon - lon) * 111.32 * c;
    const double d = std::sqrt(dy * dy + dx * dx);
    // Exactly 10 km still counts; 0.1 degree of latitude, 11.1 km, does not.
    if (d > 10.0) continue;
    // The strict comparison keeps the earlier cell on a tie.
    if (!best || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

}  // namespace dezova
