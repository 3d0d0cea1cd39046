#include "app/ui/verification/verification_work.hpp"

#include "base/ascii.hpp"
#include "dezova/text/tokens.hpp"

namespace gustline {

void run_verification_task(std::shared_ptr<base::Channel<VerificationReply>> sender, std::string office,
                           std::shared_ptr<const base::HttpClient> client, base::UtcTime begin, base::UtcTime end) {
  sender->send(dezova::fetch_warning_verification(*client, office, begin, end));
}

std::string verification_office(std::string_view typed) {
  std::string office(dezova::trim_whitespace(typed));
  for (char& c : office) c = base::ascii_upper(c);
  return office;
}

base::Result<std::pair<base::UtcTime, base::UtcTime>> verification_day_span(std::chrono::year_month_day day) {
  const auto begin = base::utc_day_start(day);
  if (!begin) return base::fail(begin.error());
  const auto end = base::utc_day_start(std::chrono::sys_days(day) + std::chrono::days(1));
  if (!end) return base::fail(end.error());
  return std::pair{*begin, *end};
}

}  // namespace gustline
