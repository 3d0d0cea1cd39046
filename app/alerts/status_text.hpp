#pragma once
// The printed forms of the home status: a block per spot, one line for a
// status bar, or the indented JSON array.

#include <string>
#include <vector>

#include "app/alerts/home_status.hpp"

namespace gustline {

enum class StatusOutput : std::uint8_t { Text, Line, Json };

// "72°F 65%rh SSW 12kt G20": the parts the report has; wind under 1 kt is "calm".
std::string format_status_conditions(const StatusReport& report);
// "‼ Tornado Warning until 14:45 (3 km away)"; no distance within half a kilometre.
std::string format_status_alert_line(const StatusAlert& alert);

// The whole output of the status command in the chosen form, final line end included.
std::string format_status_output(const std::vector<StatusReport>& reports, StatusOutput form);

}  // namespace gustline
