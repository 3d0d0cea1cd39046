#pragma once
// Isolines of a gridded field at every multiple of an interval (marching
// squares, segments joined into polylines).

#include <utility>
#include <vector>

#include "dezova/products/model_grid.hpp"

namespace dezova {

struct ContourLine {
  std::vector<std::pair<double, double>> points;  // (longitude, latitude), at least 3
  std::pair<double, double> min;                  // smallest longitude, smallest latitude
  std::pair<double, double> max;
  float level = 0;
};

inline constexpr std::size_t kMaxContourLevels = 40;

// The grid's values are nodes: the bounds are the first and last node positions.
// Levels ascending; within a level, lines in the order their first segment arose.
std::vector<ContourLine> trace_field_contours(const ModelGrid& grid, float interval);

}  // namespace dezova
