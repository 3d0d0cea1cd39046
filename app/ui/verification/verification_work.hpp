#pragma once
// The verification's work off the frame: the scoring of one office over one
// UTC day, which sends exactly one reply over the channel of its request,
// and the form's office and day as the fetch takes them.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/ui/verification/verification_state.hpp"
#include "base/calendar_day.hpp"
#include "base/http.hpp"

namespace gustline {

void run_verification_task(std::shared_ptr<base::Channel<VerificationReply>> sender, std::string office,
                           std::shared_ptr<const base::HttpClient> client, base::UtcTime begin, base::UtcTime end);

// The office as the form takes it: white space around it removed, letters in capitals.
std::string verification_office(std::string_view typed);

// The forecast office that runs a WSR-88D: the one the radar is named after
// (KLOT, LOT), but for the radars named after their own place (KTLX, OUN).
// Empty for an identifier that is not a K radar's (TDWR, DWD, P radars).
std::string radar_site_office(std::string_view site);

// 00:00 UTC of the day and of the next one; a day at the edge of the
// supported time range fails rather than wrap.
base::Result<std::pair<base::UtcTime, base::UtcTime>> verification_day_span(std::chrono::year_month_day day);

}  // namespace gustline
