#pragma once
// The buoy centre's latest-observation table read into station reports, so
// that buoys are drawn and listed like airport METARs; the table is kept for
// ten minutes between downloads.

#include <chrono>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/http.hpp"
#include "base/result.hpp"
#include "dezova/feeds/aviation/aviation.hpp"
#include "dezova/feeds/observations.hpp"

namespace dezova {

namespace service {
inline constexpr std::string_view kBuoyCenter = "https://www.ndbc.noaa.gov";
}

// One report per usable data line, in line order; never fails.
std::vector<MetarObs> parse_ndbc_latest_obs(std::string_view text);

// One download of the table. Errors: the client's, a status from 400 to 599,
// and an HTML page at 200 (the site's error page is no table without buoys).
base::Result<std::vector<MetarObs>> fetch_ndbc_latest_obs(const base::HttpClient& client);

// Reports inside the box, bounds included, whichever way round its edges are given.
std::vector<MetarObs> buoys_in_box(const std::vector<MetarObs>& reports, const LatLonBox& box);

inline constexpr std::chrono::seconds kBuoyListLifetime{600};

// The process-wide buoy list: a copy of the last table while it is younger
// than ten minutes, else a new download. No lock is held across the download.
base::Result<std::vector<MetarObs>> cached_ndbc_latest_obs(const base::HttpClient& client,
                                                           const base::Clock& clock = base::clock());
// Forgets the kept list (tests).
void forget_cached_buoys();

}  // namespace dezova
