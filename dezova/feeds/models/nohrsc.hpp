#pragma once
// The national snowfall analysis: one GRIB2 file per accumulation period and
// six-hourly issue on a Lambert grid, resampled onto fixed 0.025-degree cells
// over the contiguous United States.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/http.hpp"
#include "base/result.hpp"
#include "dezova/products/model_grid.hpp"

namespace dezova {

inline constexpr std::string_view kNohrscServer = "https://www.nohrsc.noaa.gov";
inline constexpr std::uint64_t kMaxSnowfallFileBytes = 32ull << 20;

// The eight file addresses tried, newest first: the latest 00/06/12/18 UTC
// issue not after `now` and the seven before it.
std::vector<std::string> snowfall_candidate_urls(std::uint16_t period_hours, base::SysTime now);

// One file's bytes onto the output raster (2400 x 1120 cells, -126..-66 E, 23..51 N).
base::Result<ModelGrid> decode_snowfall_grib(std::string_view bytes);

// The newest analysis of the period within the last two days. Files that are
// missing are passed over quietly; files that do not decode are logged
// (dezova::nohrsc) and passed over.
base::Result<ModelGrid> fetch_snowfall_analysis(const base::HttpClient& client, std::uint16_t period_hours,
                                                const base::Clock& clock = base::clock());

}  // namespace dezova
