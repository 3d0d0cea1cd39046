#pragma once
// The warnings on record at a map point since 1986: the mesonet's list of
// VTEC events for the point, reduced to how many warnings, since which year,
// the busiest year, the worst day and a count per event name.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/http.hpp"
#include "base/result.hpp"
#include "base/rfc3339.hpp"

namespace dezova {

struct WarningEvent {
  std::string significance;  // "W" for a warning
  std::string name;          // "Tornado Warning"
  base::UtcTime issue{};
  bool operator==(const WarningEvent&) const = default;
};

// The events of one answer that could be read, and the warnings among the
// rest: events whose issue time is missing or does not read.
struct WarningEventList {
  std::vector<WarningEvent> events;
  std::size_t undated_warnings = 0;
};

struct WarningHistory {
  std::size_t total_warnings = 0;
  std::optional<std::int32_t> first_year;
  std::optional<std::pair<std::int32_t, std::size_t>> busiest_year;              // the later year on a tie
  std::optional<std::pair<std::chrono::year_month_day, std::size_t>> worst_day;  // the later day on a tie
  std::vector<std::pair<std::string, std::size_t>> by_name;  // count descending, then name ascending
  // Warnings of the list whose issue time did not read: counted nowhere
  // else, so "no warnings on record" is never said of a list that had some.
  std::size_t undated_warnings = 0;
  bool operator==(const WarningHistory&) const = default;
};

// One answer of the service. The body must be one JSON value (only white
// space after it); a value without an "events" array lists nothing.
base::Result<WarningEventList> read_warning_events(std::string_view body);

// The events for the point from 1986-01-01 to `edate` ("%Y-%m-%d"). Blocks.
base::Result<WarningEventList> fetch_warning_events_at_point(const base::HttpClient& client,
                                                             std::string_view edate, double lon, double lat);

WarningHistory summarize_warning_history(const WarningEventList& list);

}  // namespace dezova
