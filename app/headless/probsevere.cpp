// --headless-probsevere: how many storm objects the newest ProbSevere file
// holds, and the five most probable with a position each.

#include <algorithm>
#include <tuple>
#include <vector>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "app/headless/view.hpp"
#include "base/number_text.hpp"
#include "dezova/feeds/outlooks/probsevere.hpp"

namespace gustline {

// Fetches the storm objects, reports how many there are, then ranks them by the percentage parsed
// from each title and prints the leading ones. The ranking holds pointers into the fetched vector,
// so that vector has to stay alive and unchanged until the last line is printed.
base::Status run_headless_probsevere() {
  return run_in_job_frame([](JobFrame& frame) -> base::Status {
    auto features = dezova::fetch_probsevere_objects(frame.client());
    if (!features) return base::fail(features.error());
    report("ProbSevere storms: {}", features->size());

    std::vector<const dezova::GeoFeature*> ranking;
    ranking.reserve(features->size());
    for (const auto& f : *features) ranking.push_back(&f);
    std::stable_sort(ranking.begin(), ranking.end(),
                     [](const dezova::GeoFeature* a, const dezova::GeoFeature* b) {
                       // Highest percentage first. The sort is stable, so objects with equal
                       // percentages keep the order of the feed.
                       return parse_trailing_percent(a->title) > parse_trailing_percent(b->title);
                     });
    const std::size_t shown = std::min<std::size_t>(ranking.size(), 5);
    for (std::size_t i = 0; i < shown; ++i) {
      const auto& f = *ranking[i];
      double lon = 0, lat = 0;
      // The point is stored longitude first but printed latitude first. An object without any ring
      // point keeps 0,0.
      if (!f.rings.empty() && !f.rings.front().empty()) std::tie(lon, lat) = f.rings.front().front();
      report("  {} @ {},{}", f.title, base::fixed_number(lat, 2), base::fixed_number(lon, 2));
    }
    return {};
  });
}

}  // namespace gustline
