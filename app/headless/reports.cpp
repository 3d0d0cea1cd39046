// --headless-reports [START END]: the local storm reports of a window (the
// last six hours by default), counted by kind, the first five listed.

#include <array>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "base/number_text.hpp"
#include "dezova/feeds/reports/storm_reports.hpp"

namespace gustline {
namespace {

// Fetches the storm reports of the given period, or of the feed's default window when there is
// none, tallies them by kind and prints the totals followed by the first few reports in the order
// received. A failed fetch ends the job before anything is printed.
constexpr std::size_t kReportsListed = 5;

const char* report_label(dezova::StormReportKind kind) {
  switch (kind) {
    case dezova::StormReportKind::Tornado:
      return "Tornado";
    case dezova::StormReportKind::Wind:
      return "Wind";
    case dezova::StormReportKind::Hail:
      return "Hail";
    case dezova::StormReportKind::Flood:
      return "Flood";
    // Leaves the switch for the shared "Storm" label, which a value outside the listed kinds would
    // get too.
    case dezova::StormReportKind::Other:
      break;
  }
  return "Storm";
}

}  // namespace

base::Status run_headless_reports(const std::optional<std::pair<std::string, std::string>>& period) {
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    const auto reports = dezova::fetch_local_storm_reports(frame.client(), period);
    if (!reports) return base::fail(reports.error());
    std::array<std::uint32_t, 5> counts{};
    // The kind's numeric value is the array index, and the totals are printed as tornado, wind,
    // hail, flood, other. The enum therefore has to number its kinds 0 to 4 in that order, and a
    // further kind needs a larger array.
    for (const auto& r : *reports) ++counts[static_cast<std::size_t>(r.category)];
    const std::string label = period ? fmt::format("{}..{}", period->first, period->second) : "last 6 h";
    report("LSRs ({}): {} total ({} tornado, {} wind, {} hail, {} flood, {} other)", label, reports->size(),
           counts[0], counts[1], counts[2], counts[3], counts[4]);
    for (std::size_t i = 0; i < reports->size() && i < kReportsListed; ++i) {
      const auto& r = (*reports)[i];
      report("  {} {} @ {},{} \u2014 {} {}", report_label(r.category), r.magnitude,
             base::fixed_number(r.lat, 2), base::fixed_number(r.lon, 2), r.city, r.state);
    }
    return {};
  });
}

}  // namespace gustline
