#pragma once
// ODIM_H5 polar volumes (PVOL, SCAN, AZIM) read into the shared radar model.

#include <cstdint>
#include <vector>

#include "base/result.hpp"
#include "radar-archive/scan.hpp"

namespace dezova {

// Reads one volume held whole in memory. An unusable sweep or moment is
// skipped with a warning under dezova::odim; the read fails only when the
// file is no polar volume, has no usable nominal date and time, or yields no
// sweep.
base::Result<radar_archive::RadarScan> read_odim_volume(std::vector<std::uint8_t> bytes);

}  // namespace dezova
