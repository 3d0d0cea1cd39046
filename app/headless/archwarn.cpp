// --headless-archwarn [TIME]: the storm-based warning polygons the warning
// archive holds for one moment, counted by title.

#include <map>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "dezova/feeds/alerts/archived_warnings.hpp"

namespace gustline {

base::Status run_headless_archwarn(const std::string& time) {
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    auto features = dezova::fetch_archived_warnings(frame.client(), time);
    if (!features) return base::fail(features.error());
    // std::string orders by bytes, shorter first on a common prefix.
    std::map<std::string, std::size_t> counts;
    for (const auto& f : *features) ++counts[f.title];
    report("{}: {} archived warning polygons", time, features->size());
    for (const auto& [title, count] : counts) report("  {:<32} {}", title, count);
    return {};
  });
}

}  // namespace gustline
