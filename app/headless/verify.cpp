// --headless-verify WFO START END: how one office's tornado and severe
// thunderstorm warnings verified over a period: the scores, the counts and
// the first twenty warnings.

#include <date/date.h>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "base/calendar_day.hpp"
#include "base/number_text.hpp"
#include "dezova/feeds/reports/verification.hpp"

namespace gustline {
namespace {

// Warnings past the twentieth are not listed, but they still count in the totals, which come from
// the feed's result.
constexpr std::size_t kVerifyListed = 20;

// An RFC 3339 date-time, else a day ("%Y-%m-%d") standing for its 00:00 UTC.
base::Result<base::UtcTime> period_bound(const std::string& text) {
  // The full date-time is tried first, and a bare day is the fallback. As an END, too, a bare day
  // means its 00:00 UTC, so the hours of that day lie after the bound.
  if (auto t = base::parse_rfc3339(text)) return base::UtcTime(*t);
  const auto day = base::parse_calendar_day(text);
  if (!day)
    return base::fail(fmt::format("invalid date '{}': expected YYYY-MM-DD or an RFC 3339 date-time", text));
  return base::utc_day_start(*day);
}

// Flooring to minutes drops the seconds instead of rounding, so 23:59:40 prints as 23:59 and never
// moves into the next day.
std::string verify_utc_text(const char* pattern, base::UtcTime t) {
  return date::format(pattern, std::chrono::floor<std::chrono::minutes>(t));
}

}  // namespace

base::Status run_headless_verify(const std::string& office, const std::string& start_text,
                                 const std::string& end_text) {
  // Both bounds are parsed before the job frame starts, so a mistyped date fails without any
  // request being made.
  const auto start = period_bound(start_text);
  if (!start) return base::fail(start.error());
  const auto end = period_bound(end_text);
  if (!end) return base::fail(end.error());

  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    const auto v = dezova::fetch_warning_verification(frame.client(), office, *start, *end);
    if (!v) return base::fail(v.error());
    // The parsed bounds are printed, not the arguments, which shows how a bare day was understood.
    report("{} {} \u2192 {}", v->wfo, verify_utc_text("%Y-%m-%d %H:%MZ", *start),
           verify_utc_text("%Y-%m-%d %H:%MZ", *end));
    report("  POD {}  FAR {}  CSI {}   lead avg {} / max {} min", base::fixed_number(v->pod, 2),
           base::fixed_number(v->far, 2), base::fixed_number(v->csi, 2),
           base::fixed_number(v->avg_lead_min, 1), v->max_lead_min);
    report("  warnings {}/{} verified   reports {} ({} warned, {} missed)   avg polygon {} km\u00b2",
           v->events_verified, v->events_total, v->reports_total, v->warned_reports, v->unwarned_reports,
           base::fixed_number(v->avg_size_km2, 0));
    for (std::size_t i = 0; i < v->events.size() && i < kVerifyListed; ++i) {
      const auto& e = v->events[i];
      std::string areas;
      // The separator is added only once something is there: two counties give "A, B", one gives
      // "A" and none leaves the column empty.
      for (const auto& c : e.counties) areas += (areas.empty() ? "" : ", ") + c;
      const std::string lead = e.lead_min ? fmt::format("lead {:>3} min", *e.lead_min) : "  no verify  ";
      // The mark follows the verified flag while the lead text follows whether a lead time exists,
      // so the two are decided separately. Event number 7 prints as 0007.
      report("  {} {}-{:04}  {}  {}  {}", e.verified ? "\u2713" : "\u2717", e.phenomena, e.eventid,
             verify_utc_text("%d %H:%MZ", e.issue), lead, areas);
    }
    return {};
  });
}

}  // namespace gustline
