#pragma once
// What a sweep image shows at one map point: the readout under the cursor.
// It reads the image, not the scan, so it reports exactly what is drawn,
// dealiasing included.

#include <cstddef>
#include <optional>

#include "dezova/analysis/sweep_image.hpp"

namespace dezova {

struct SweepSample {
  std::optional<float> value;  // absent for codes 0 and 1
  std::size_t gate = 0;        // index along the row
  float azimuth_deg = 0;       // bearing from the radar, [0, 360)
  float range_km = 0;          // slant range along the beam (4/3-earth model)
  bool range_folded = false;   // the gate's code is 1
};

// The gate covering the point, or nothing when the point lies outside the
// image's gates. The first-gate range is a gate centre, as the radar defines
// it: gate k covers slant ranges [first + (k - 0.5) * interval,
// first + (k + 0.5) * interval), the same gate the image and the volume
// products put there.
std::optional<SweepSample> sample_sweep_image(const SweepImage& image, double lon_deg, double lat_deg);

}  // namespace dezova
