// --headless-alerts: the active alerts of the whole country with their
// severity tags, storm motion and escalation level.

#include <chrono>
#include <unordered_set>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "base/number_text.hpp"
#include "dezova/feeds/alerts/active_alerts.hpp"
#include "dezova/feeds/alerts/alert_properties.hpp"

namespace gustline {
namespace {

constexpr std::string_view kNone = "—";
constexpr std::size_t kMaxSummaryLines = 12;

std::string text_or_none(const std::optional<std::string>& text) {
  return text ? *text : std::string(kNone);
}

// Gives the time of day and drops the date, so an expiry after midnight looks like one today.
// Seconds are floored, not rounded: 23:59:59 prints as 23:59Z.
std::string clock_text(const std::optional<dezova::UtcTime>& t) {
  if (!t) return std::string(kNone);
  using namespace std::chrono;
  const auto minute = floor<minutes>(*t);
  const hh_mm_ss hms(minute - floor<days>(minute));
  return fmt::format("{:02}:{:02}Z", hms.hours().count(), hms.minutes().count());
}

// {:>W.0} of the report templates: printf's rounding, right-aligned.
std::string whole_right(float value, int width) {
  // The number becomes text before it is padded, hence the explicit right alignment: 45 at width 3
  // gives one leading space. Longer text is not cut.
  return fmt::format("{:>{}}", base::fixed_number(value, 0), width);
}

}  // namespace

base::Status run_headless_alerts() {
  return run_in_job_frame([](JobFrame& frame) -> base::Status {
    auto features = dezova::fetch_nws_active_alerts(frame.client(), {});
    if (!features) return base::fail(features.error());

    // Both containers point into `features`, which must stay alive and unchanged until the last
    // report.
    std::vector<const dezova::AlertInfo*> alerts;
    std::unordered_set<std::string_view> seen;
    // An alert can come with several polygons; the first one with a given id stands for it.
    // Features without an alert still count as polygons in the line below.
    for (const auto& f : *features)
      if (f.alert && seen.insert(f.alert->id).second) alerts.push_back(&*f.alert);
    report("{} alert polygons, {} unique alerts", features->size(), alerts.size());

    std::size_t summaries = 0;
    for (const auto* a : alerts) {
      if (summaries == kMaxSummaryLines) break;
      // Skipped alerts do not use up the limit. A tornado or damage tag alone does not earn a line
      // here.
      if (!a->max_hail_in && !a->max_wind) continue;
      ++summaries;
      const std::string hail =
          a->max_hail_in ? base::fixed_number(*a->max_hail_in, 2) + "in" : std::string(kNone);
      report("  {:<32} hail {}  wind {}  tor {}  dmg {}  expires {}", a->event, hail,
             text_or_none(a->max_wind), text_or_none(a->tornado_detection), text_or_none(a->damage_threat),
             clock_text(a->expires));
    }
    // A second pass over the whole list, without the limit above. An alert with motion prints at
    // any level, one without it from level 1 up.
    for (const auto* a : alerts) {
      const int level = dezova::alert_escalation_level(*a);
      if (a->motion)
        report("  motion: {}° {}kt ({} pts) esc={}  [{}]", whole_right(a->motion->deg, 3),
               whole_right(a->motion->kt, 2), a->motion->points.size(), level, a->event);
      else if (level > 0)
        report("  motion:    —          esc={}  [{}]", level, a->event);
    }
    return {};
  });
}

}  // namespace gustline
