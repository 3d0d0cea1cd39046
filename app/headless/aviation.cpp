// --headless-aviation: how many AIRMET and SIGMET polygons the feed holds,
// and how many of each title.

#include <cstdint>
#include <map>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "dezova/feeds/aviation/aviation.hpp"

namespace gustline {

base::Status run_headless_aviation() {
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    const auto features = dezova::fetch_airsigmet_features(frame.client());
    if (!features) return base::fail(features.error());
    // std::string orders by unsigned bytes, a prefix first: capitals before small letters.
    std::map<std::string, std::uint64_t> tally;
    for (const auto& f : *features) ++tally[f.title];
    report("Aviation hazards: {} polygons", features->size());
    for (const auto& [title, count] : tally) report("  {}\u00d7 {}", count, title);
    return {};
  });
}

}  // namespace gustline
