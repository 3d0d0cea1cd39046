#pragma once
// The times at which the satellite imagery of a GOES basemap exists within a
// window, from the imagery service's WMTS time domain.

#include <memory>
#include <string_view>
#include <vector>

#include "app/tiles/gibs.hpp"
#include "base/channel.hpp"
#include "base/rfc3339.hpp"

namespace base {
class HttpClient;
}

namespace gustline {

inline constexpr std::size_t kMaxSatelliteTimes = 48;

// The times of a DescribeDomains answer: every entry of the first <Domain>
// (a single time, or start/end/period), ascending, without repeats, the
// newest 48. Entries that do not read are skipped.
std::vector<base::UtcTime> parse_satellite_domain(std::string_view body);

// The step of a period such as "PT10M" or "PT1H", in minutes: 10 for any
// other form, at least 1.
std::int64_t satellite_step_minutes(std::string_view period);

// Blocking; run it on the runtime. Sends exactly one list (empty for kinds
// that are not GOES imagery and on any failure).
void fetch_satellite_times(std::shared_ptr<base::Channel<std::vector<base::UtcTime>>> result_tx,
                           const base::HttpClient& client, BasemapKind kind, base::UtcTime start,
                           base::UtcTime end);

}  // namespace gustline
