#pragma once
// The JSON forms of the home status records, written from one field list:
// the status command prints the text indented, the MQTT relay publishes it
// compact, the local server serves it and its views. In the text, keys follow the records' field order; absent values and non-finite numbers
// are null; 32-bit fields are written at their own width; a report without a
// nearest cell has no "nearest_cell" key at all.

#include <string>
#include <vector>

#include "app/alerts/home_status.hpp"
#include "base/json_value.hpp"
#include "base/json_writer.hpp"

namespace gustline {

void serialize_nearest_cell(base::json::Writer& w, const NearestCell& cell);
void serialize_status_report(base::json::Writer& w, const StatusReport& report);
// The array of reports.
void serialize_status_reports(base::json::Writer& w, const std::vector<StatusReport>& reports);

std::string status_reports_json(const std::vector<StatusReport>& reports,
                                base::json::Writer::Style style = base::json::Writer::Style::Compact);
// The compact object of one cell.
std::string nearest_cell_json(const NearestCell& cell);

// The same records as values, for the local server's views: members sorted
// by key, 32-bit fields widened to 64 bits.
base::json::Value status_report_value(const StatusReport& report);
base::json::Value status_alerts_value(const std::vector<StatusAlert>& alerts);

}  // namespace gustline
