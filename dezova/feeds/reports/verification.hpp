#pragma once
// How one forecast office's tornado and severe thunderstorm warnings verified
// against the storm reports of a period: the mesonet's verification service
// read into one record, and that record as CSV for the user to keep.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/http.hpp"
#include "base/result.hpp"
#include "base/rfc3339.hpp"

namespace dezova {

struct VerificationEvent {
  std::string wfo;
  std::string phenomena;  // "TO", "SV"
  std::uint32_t eventid = 0;
  base::UtcTime issue{};
  base::UtcTime expire{};
  bool verified = false;
  std::optional<std::int64_t> lead_min;  // to the first verifying report
  double area_km2 = 0;
  double lon = 0;
  double lat = 0;
  std::vector<std::string> counties;
  bool operator==(const VerificationEvent&) const = default;
};

struct VerificationStormReport {
  base::UtcTime valid{};
  std::string kind;
  std::string city;
  std::string county;
  std::optional<double> magnitude;
  bool warned = false;
  std::optional<std::int64_t> lead_min;
  double lon = 0;
  double lat = 0;
  bool operator==(const VerificationStormReport&) const = default;
};

struct VerificationStats {
  std::string wfo;
  base::UtcTime start{};
  base::UtcTime end{};
  double pod = 0;
  double far = 0;
  double csi = 0;
  double avg_lead_min = 0;
  std::int64_t max_lead_min = 0;
  std::uint32_t events_total = 0;
  std::uint32_t events_verified = 0;
  std::uint32_t reports_total = 0;
  std::uint32_t warned_reports = 0;
  std::uint32_t unwarned_reports = 0;
  double avg_size_km2 = 0;
  std::vector<VerificationEvent> events;         // ascending by issue
  std::vector<VerificationStormReport> reports;  // ascending by valid
  bool operator==(const VerificationStats&) const = default;
};

// RFC 3339 in UTC with a numeric zero offset ("2013-05-20T12:00:00+00:00"),
// a fraction only when there is one (3, 6 or 9 digits).
std::string format_rfc3339_zero_offset(base::UtcTime t);

// One answer of the service for `wfo` over [start, end). Fails with the JSON
// reader's message, or "verification response has no stats block".
base::Result<VerificationStats> read_warning_verification(std::string_view body, std::string wfo,
                                                          base::UtcTime start, base::UtcTime end);

// One GET of the service for the office's tornado and severe thunderstorm
// warnings and reports. Blocks.
base::Result<VerificationStats> fetch_warning_verification(const base::HttpClient& client,
                                                           std::string_view wfo, base::UtcTime start,
                                                           base::UtcTime end);

// The summary, the warnings and the reports as one CSV text (three blocks,
// line feeds). Text cells that hold a comma, a quote or a line break are
// quoted, and a text cell that a spreadsheet would take for a formula
// (=, +, - or @ first) is led by an apostrophe.
std::string write_verification_csv(const VerificationStats& stats);

}  // namespace dezova
