#pragma once
// Gridded fields as the map draws them: one byte code per cell (0 no data)
// for the reflectivity-like fields, the model differences and the
// precipitation-type classes; and the bilinear sample of a regular
// latitude-longitude grid that the model difference is built from.

#include <cstdint>
#include <optional>
#include <vector>

namespace gustline {

// -32 dBZ and below give 2, 95 dBZ and above 255, NaN 0.
std::uint8_t reflectivity_code(float dbz);

// The precipitation-type classes of the field's codes 0 to 7 (rain 0, snow 1,
// ice 2); anything else, NaN and values beyond the integer range give 0.
std::uint8_t precip_type_class(float value);

// The difference parameters by the model-difference selector.
struct DiffScale {
  double step, range, scale;
};
DiffScale diff_scale(std::uint8_t selector);
// NaN and a scaled value that is not finite 128 (clear: inside the dead zone); else -range 0, 0 127,
// +range 255.
std::uint8_t model_diff_code(float value, const DiffScale& p);

// Points evenly spaced from the first column (west) to the last (east) and from
// the first row (north) to the last (south).
struct LatLonGrid {
  std::vector<float> values;
  std::uint64_t columns = 0, rows = 0;
  double west = 0, east = 0, north = 0, south = 0;
};

// None outside the grid (the east and south edges are inside), on a grid of
// fewer than two rows or columns, or when a corner around the point has no data.
std::optional<float> sample_grid_bilinear(const LatLonGrid& grid, double lon, double lat);

}  // namespace gustline
