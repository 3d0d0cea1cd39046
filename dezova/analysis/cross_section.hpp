#pragma once
// A vertical cross-section of one moment along a path picked on the map:
// 300 columns from the start point to the end point by 120 heights from 18 km
// (row 0) down to the ground (row 119), each column a vertical sample of all
// the moment's sweeps at that point.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dezova/analysis/sweep_image.hpp"

namespace dezova {

struct CrossSection {
  std::vector<std::optional<float>> cells;  // cell (column j, row k) at k * columns + j
  std::uint64_t columns = 300;
  std::uint64_t rows = 120;
  double length_km = 0;  // great-circle length of the path on the mean earth
  float top_km = 18.0f;  // height of row 0; row k is (1 - k / 119) * 18 km
};

// Column j lies j / 299 of the way along a straight line in degrees (not a
// great circle). Nothing when there are no images.
std::optional<CrossSection> build_cross_section(SweepImageRefs images, double lon1, double lat1, double lon2,
                                                double lat2);
std::optional<CrossSection> build_cross_section(std::span<const SweepImage> images, double lon1, double lat1,
                                                double lon2, double lat2);

}  // namespace dezova
