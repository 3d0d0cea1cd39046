/*
 * Formats home status reports for printing, with format_status_output choosing the form. The block
 * and line forms share the helpers for conditions and alerts, while JSON is delegated to
 * status_reports_json. Each form also has an answer for an empty list: a hint, a bare line end or
 * an empty array.
 */
#include "app/alerts/status_text.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "app/alerts/status_json.hpp"
#include "base/number_text.hpp"

namespace gustline {
namespace {

std::string status_text_whole(float v) {
  return base::fixed_number(static_cast<double>(v), 0);
}

std::string text_form(const std::vector<StatusReport>& reports) {
  if (reports.empty()) return "no spots configured — add a marker or pass LAT,LON\n";
  std::string out;
  for (const auto& r : reports) {
    // Without any reading the spot is still listed, as "Name: no observations".
    const std::string conditions = format_status_conditions(r);
    out += fmt::format("{}:{}", r.name, conditions.empty() ? " no observations" : " " + conditions);
    if (r.station) out += fmt::format(" ({})", *r.station);
    out += '\n';
    for (const auto& a : r.alerts) out += fmt::format("  {}\n", format_status_alert_line(a));
  }
  return out;
}

// Always yields exactly one line end of its own, even with nothing to show.
std::string line_form(const std::vector<StatusReport>& reports) {
  if (reports.empty()) return "\n";
  const auto home =
      std::find_if(reports.begin(), reports.end(), [](const StatusReport& r) { return r.home; });
  // The first report marked home wins; without one, the first in the list stands in.
  const StatusReport& r = home != reports.end() ? *home : reports.front();
  std::string line = format_status_conditions(r);
  // Only the first alert fits the line. The separator appears only when there are conditions
  // before it.
  if (!r.alerts.empty()) {
    const std::string alert = format_status_alert_line(r.alerts.front());
    line = line.empty() ? alert : line + " · " + alert;
  }
  return line + "\n";
}

}  // namespace

std::string format_status_conditions(const StatusReport& r) {
  std::vector<std::string> parts;
  if (r.temp_f) parts.push_back(status_text_whole(*r.temp_f) + "°F");
  if (r.rh) parts.push_back(status_text_whole(*r.rh) + "%rh");
  if (r.wind_kt) {
    // Tested before rounding, so 0.9 kt is calm, and then direction and gust are left out as well.
    if (*r.wind_kt < 1.0f)
      parts.emplace_back("calm");
    else
      parts.push_back(fmt::format("{}{}kt{}", r.wind_dir ? *r.wind_dir + " " : "",
                                  status_text_whole(*r.wind_kt),
                                  r.gust_kt ? " G" + status_text_whole(*r.gust_kt) : ""));
  }
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : " ") + p;
  return out;
}

std::string format_status_alert_line(const StatusAlert& a) {
  // Escalation 2 and above gets the stronger sign. The strict comparison leaves out the distance
  // at exactly 0.5 km.
  return fmt::format(
      "{} {}{}{}", a.escalation >= 2 ? "‼" : "⚠", a.event, a.until ? " until " + *a.until : "",
      a.distance_km > 0.5 ? fmt::format(" ({} km away)", base::fixed_number(a.distance_km, 0)) : "");
}

std::string format_status_output(const std::vector<StatusReport>& reports, StatusOutput form) {
  switch (form) {
    case StatusOutput::Line:
      return line_form(reports);
    case StatusOutput::Json:
      // The line end is added here because the other two forms bring their own.
      return status_reports_json(reports, base::json::Writer::Style::Pretty) + "\n";
    case StatusOutput::Text:
      break;
  }
  return text_form(reports);
}

}  // namespace gustline
