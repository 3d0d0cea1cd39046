/*
 * Turns the form and the last report into ready-made texts and rows, so the body formats no
 * statistics itself. The form's part is filled first and stands alone when there is no report;
 * tiles, summary and lists follow when there is one. The outer function picks the time zone from
 * the active pane and passes the window's own state to the inner one, which depends on its
 * arguments alone.
 */
#include "app/ui/verification/verification_view.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/alerts/feature_time.hpp"
#include "app/pane/time_labels.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/ui_state.hpp"
#include "base/number_text.hpp"

namespace gustline {
namespace {

// Rounds down to the whole second, the precision a row carries for the jump to its moment.
std::chrono::sys_seconds verification_seconds(base::UtcTime t) {
  return std::chrono::floor<std::chrono::seconds>(t);
}

}  // namespace

VerificationViewModel verification_view_model(const VerificationState& form,
                                              const std::optional<dezova::VerificationStats>& report,
                                              const date::time_zone* zone) {
  VerificationViewModel v;
  v.loading = form.loading;
  v.error = form.status;
  v.unwarned_only = form.unwarned_only;
  // The switch hides the whole warnings list, not just some of its rows.
  v.show_warnings = !form.unwarned_only;
  if (!report) return v;
  const auto& r = *report;
  v.has_result = true;
  // POD and FAR arrive as fractions and are shown as percentages, 0.75 as "75%"; CSI stays a
  // fraction, 0.4 as "0.40".
  v.tiles = {
      {"POD", fmt::format("{:.0f}%", r.pod * 100),
       "Probability of detection \xE2\x80\x94 the share of storm reports that had a warning out"},
      {"FAR", fmt::format("{:.0f}%", r.far * 100),
       "False alarm ratio \xE2\x80\x94 the share of warnings nothing verified"},
      {"CSI", fmt::format("{:.2f}", r.csi),
       "Critical success index \xE2\x80\x94 one number that punishes both misses and false alarms"},
      {"avg lead", fmt::format("{:.0f} min", r.avg_lead_min),
       "Mean minutes between a warning going out and the first report that verified it"},
  };
  // These counts come straight from the report, so the switch does not change them.
  v.summary = fmt::format(
      "{}/{} warnings verified \xC2\xB7 {} reports ({} warned, {} missed) \xC2\xB7 mean polygon {:.0f} km\xC2\xB2",
      r.events_verified, r.events_total, r.reports_total, r.warned_reports, r.unwarned_reports, r.avg_size_km2);
  if (v.show_warnings)
    for (const auto& e : r.events) {
      const auto at = verification_seconds(e.issue);
      // Tests whether a lead is present, not its size: a lead of 0 still reads "0 min lead".
      const std::string lead = e.lead_min ? fmt::format("{} min lead", *e.lead_min) : "no verifying report";
      // The event number is padded to four digits, so 7 reads "0007".
      v.warnings.push_back({fmt::format("{} {}-{:04}  {}  \xE2\x80\x94 {}  ({})", e.verified ? "+" : "x",
                                        e.phenomena, e.eventid, format_feature_time_and_gpx(at, zone, true), lead,
                                        fmt::join(e.counties, ", ")),
                            e.verified, e.lon, e.lat, at});
    }
  for (const auto& rep : r.reports) {
    if (form.unwarned_only && rep.warned) continue;
    const auto at = verification_seconds(rep.valid);
    // The space belongs to the magnitude, so a report without one leaves no gap after its kind.
    const std::string magnitude = rep.magnitude ? " " + base::plain_number(*rep.magnitude) : "";
    // A warned report may lack a lead time and then reads plain "warned".
    const std::string warned = !rep.warned     ? "NOT WARNED"
                               : rep.lead_min ? fmt::format("warned {} min ahead", *rep.lead_min)
                                              : "warned";
    v.reports.push_back({fmt::format("{}  {}{}  {} \xE2\x80\x94 {}", format_feature_time_and_gpx(at, zone, true),
                                     rep.kind, magnitude, rep.city, warned),
                         rep.warned, rep.lon, rep.lat, at});
  }
  return v;
}

VerificationViewModel verification_view(const AppUi& ui, const AppMapState& map, const AppSettings& settings) {
  // Without a pane there is no site to take a zone from, and the zone is null.
  const date::time_zone* zone =
      map.panes.empty()
          ? nullptr
          : site_time_zone(map.panes.at(std::min(map.active_pane, map.panes.size() - 1)).site,
                           settings.settings.time_display);
  return verification_view_model(ui.ui->verification, ui.ui->verification->report, zone);
}

}  // namespace gustline
