#pragma once
// Local storm reports (tornadoes, wind, hail, floods and the rest) from the
// mesonet's storm report GeoJSON feed, each as a categorised point with its
// four-digit UTC time, magnitude text and place texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/http.hpp"
#include "base/result.hpp"

namespace dezova {

enum class StormReportKind : std::uint8_t { Tornado, Wind, Hail, Flood, Other };

struct StormReport {
  std::string time;       // "1804" (UTC hours and minutes), or empty
  std::string magnitude;  // "60 MPH", "1.75 INCH", or empty
  std::string city;
  std::string county;
  std::string state;
  std::string remark;
  double lat = 0;
  double lon = 0;
  StormReportKind category = StormReportKind::Other;
  bool operator==(const StormReport&) const = default;
};

// The feed's one-letter type code: T, D or G, H, E or F (capitals only);
// everything else is Other.
StormReportKind storm_report_kind(std::string_view code);

// The feed's window: start and end texts as the service takes them, sent unchanged.
using StormReportWindow = std::pair<std::string, std::string>;

// The reports of one answer, in the feed's order. A body that is not JSON is
// an error (an error page at 200 is not a quiet day); a document without a
// "features" array holds no reports.
base::Result<std::vector<StormReport>> read_local_storm_reports(std::string_view body);

// The reports of `window`, or of the last six hours without one. Blocks.
base::Result<std::vector<StormReport>> fetch_local_storm_reports(
    const base::HttpClient& client, const std::optional<StormReportWindow>& window);

}  // namespace dezova
