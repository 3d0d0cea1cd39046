#pragma once
// The value of one GRIB message's field at the grid point nearest to a
// position: the model sounding builder's per-level sample. The decode is CPU
// work, so the job runs on the runtime's blocking pool.

#include <future>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/runtime.hpp"

namespace dezova {

// Decodes the message at the start of `bytes` and answers the value at the
// grid point nearest to (lon, lat), distance measured as
// dlat^2 + (dlon cos lat)^2 over the points with a finite value; of equally
// near points the first in scanning order wins. Longitudes of grid and query
// meet whichever convention each uses (0..360 or -180..180). A position more
// than one grid cell outside the grid is refused.
base::Result<double> sample_grib_point_job(std::string_view bytes, double lon, double lat);

// The job on the blocking pool; the bytes are released when it ends.
std::future<base::Result<double>> start_grib_point_sample(base::Runtime& runtime, std::string bytes,
                                                          double lon, double lat);

}  // namespace dezova
