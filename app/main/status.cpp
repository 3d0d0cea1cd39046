// --status: the home status of the configured spots, printed once.

#include <cstdio>

#include "app/alerts/home_status.hpp"
#include "app/alerts/status_text.hpp"
#include "app/headless/frame.hpp"
#include "app/main/modes.hpp"

namespace gustline {

base::Status report_status(StatusMode mode, const std::vector<Spot>& spots) {
  const StatusOutput form = mode == StatusMode::Json   ? StatusOutput::Json
                            : mode == StatusMode::Line ? StatusOutput::Line
                                                       : StatusOutput::Text;
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    auto reports = collect_spot_status(spots, frame.client());
    if (!reports) return base::fail(reports.error());
    // Written once, after the collection: a failure leaves standard output empty.
    const std::string out = format_status_output(*reports, form);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    return {};
  });
}

}  // namespace gustline
