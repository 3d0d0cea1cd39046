#pragma once
// The one text of how long an alert or warning stays in force, shared by the
// warning cards and the panel's Alerts tab.

#include <optional>
#include <string>

#include "base/rfc3339.hpp"

namespace gustline {

// "No expiry"; "EXPIRED" under a whole second left; "Expires in 59 min" below
// an hour, "Expires in 47h 59m" below two days, "Expires in 3d 4h" below a
// year, else the day it ends ("Expires 2071-03-04", UTC): an expiry that far
// ahead is a bogus year, and hours in the tens of thousands read as nothing.
// Whole units, truncated.
std::string expiry_text(const std::optional<base::UtcTime>& expires, base::UtcTime now);

}  // namespace gustline
