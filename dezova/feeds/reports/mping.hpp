#pragma once
// Public precipitation-type reports of the mPING service, each with a
// category read from its description.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/http.hpp"
#include "base/result.hpp"
#include "base/rfc3339.hpp"

namespace dezova {

enum class MpingPrecip : std::uint8_t { Rain, Snow, IcePellets, Freezing, Hail, Mixed, NoPrecip };

struct MpingReport {
  std::string description;  // as sent
  double lat = 0;
  double lon = 0;
  base::UtcTime time{};  // the time of reading when the report carries none
  MpingPrecip category = MpingPrecip::Mixed;
  bool operator==(const MpingReport&) const = default;
};

// The category of a description: the first of none, no precip, hail,
// freezing, ice pellet, sleet, mixed, and/or ice, snow, graupel, rain and
// drizzle it holds (ASCII case ignored); Mixed when it holds none of them.
MpingPrecip mping_category(std::string_view description);

// The reports of the last `lookback_minutes`, in the service's order. The key
// travels in the Authorization header only; no error text carries it.
base::Result<std::vector<MpingReport>> fetch_mping_reports(const base::HttpClient& client,
                                                           std::string_view key,
                                                           std::int64_t lookback_minutes);

// The reports of one answer; `now` stands in for a report without a time.
base::Result<std::vector<MpingReport>> read_mping_reports(std::string_view body, base::UtcTime now);

}  // namespace dezova
