// --headless-outlooks: the convective outlook areas of days 1 to 8, one line a day.

#include <algorithm>
#include <string>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "dezova/feeds/outlooks/spc.hpp"

namespace gustline {

base::Status run_headless_outlooks() {
  return run_in_job_frame([](JobFrame& frame) -> base::Status {
    FetchTally tally;
    for (std::uint8_t day = 1; day <= 8; ++day) {
      auto features = dezova::fetch_spc_outlooks(frame.client(), day, dezova::OutlookCategory::Categorical);
      if (!features) {
        // Nothing answers: the other days would fail alike, line after line.
        if (nothing_answered()) return base::fail(features.error());
        report("day {}: {}", day, features.error());
        tally.failed(features.error());
        continue;
      }
      tally.succeeded();
      std::string summary = "(nothing outlooked)";
      if (!features->empty()) {
        summary = "\u2014 ";
        const std::size_t shown = std::min<std::size_t>(features->size(), 4);
        for (std::size_t i = 0; i < shown; ++i) summary += (i ? ", " : "") + (*features)[i].title;
      }
      report("day {}: {} polygon(s) {}", day, features->size(), summary);
    }
    // Eight failed days is a feed that could not be read at all, not a quiet outlook.
    return tally.every_fetch_failed();
  });
}

}  // namespace gustline
