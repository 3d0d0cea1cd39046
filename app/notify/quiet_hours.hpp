#pragma once
// The quiet-hours window on the local hour of day, shared by the dispatcher
// (held pushes) and the alert producers (held sounds).

#include "app/settings/settings.hpp"
#include "base/clock.hpp"

namespace gustline {

// Off, or a start equal to the end: never quiet. The window wraps midnight
// when the start hour is after the end hour. Hours are taken modulo 24.
bool in_quiet_hours(const Settings& settings, int local_hour);

// The local hour of day of an instant, in the process's time zone.
int system_local_hour(base::SysTime t);
// The process's time zone's offset from UTC at an instant (0 when unknown).
std::chrono::seconds system_utc_offset(base::SysTime t);

}  // namespace gustline
