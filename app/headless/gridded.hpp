#pragma once
// What the jobs that draw one gridded field over the basemap share: the
// field's summary, the reflectivity coding of radar-like fields, and the
// frame (view, basemap, one grid layer at full opacity) they render.

#include <cstddef>
#include <string>

#include "app/render/field_ramps.hpp"
#include "app/render/uploads.hpp"
#include "base/result.hpp"
#include "dezova/products/model_grid.hpp"

namespace gustline {

FieldGrid field_grid_of(const dezova::ModelGrid& grid);

struct GridSummary {
  std::size_t filled = 0;    // cells that are not NaN
  std::size_t nonzero = 0;   // cells that are neither NaN nor 0
  std::size_t positive = 0;  // cells above 0
  float max = -3.4028235e38f;
};
GridSummary summarize_grid(const dezova::ModelGrid& grid);

// Reflectivity codes: 0 for no data, 2 + 253 x (dBZ + 32) / 127 clamped to
// 2..255; the table of the built-in reflectivity colours (range fold at 1).
GridUpload reflectivity_grid_upload(GridOverlayKind kind, const dezova::ModelGrid& grid);

// The layer over the basemap of GUSTLINE_CAM's view (by default the given
// centre and zoom), rendered into `out`. Prints the basemap, adapter and wrote lines.
base::Status render_gridded_frame(GridUpload layer, const std::string& out, double lon = -97.0,
                                  double lat = 38.0, double zoom = 4.0);

// "2025-05-01 21:30:00 UTC"; the seconds carry a fraction only when they have one.
std::string grid_time_text(dezova::GridTime t);

}  // namespace gustline

namespace gustline {

// The contour interval for a field from `lo` to `hi`: `step`, or the smallest
// multiple of it that keeps the lines within the tracer's level cap, so a wide
// field loses no range at its top.
float contour_step_for_range(float step, float lo, float hi);

}  // namespace gustline
