#pragma once
// The display text of an event time, in the user's zone or in UTC.

#include <chrono>
#include <string>

namespace date {
class time_zone;
}

namespace gustline {

// With a zone: "%-I:%M:%S %p %Z" (or "%-I:%M %p %Z") in that zone; without one
// the UTC time as "%H:%M:%SZ" (or "%H:%MZ").
std::string format_feature_time_and_gpx(std::chrono::sys_seconds t, const date::time_zone* zone,
                                        bool with_seconds);

// "%-I:%M %p" in the zone, without the zone's name (narrow labels).
std::string format_zone_clock(std::chrono::sys_seconds t, const date::time_zone& zone);

}  // namespace gustline
