// --headless-fronts: the newest coded surface analysis in numbers: fronts and
// their points by kind, highs and lows, and the analysis time.

#include <array>
#include <string>

#include <fmt/chrono.h>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "dezova/feeds/outlooks/fronts.hpp"

namespace gustline {

namespace {
// Indexed by the numeric value of a front's kind, so the order must follow that enumeration: kind
// 2 prints as "Stationary front".
constexpr std::array<const char*, 5> kFrontLabels = {"Cold front", "Warm front", "Stationary front",
                                                     "Occluded front", "Trough"};
}

base::Status run_fronts_summary() {
  return run_in_job_frame([](JobFrame&) -> base::Status {
    auto analysis = dezova::fetch_surface_fronts_job();
    if (!analysis) return base::fail(analysis.error());
    const std::string valid =
        analysis->valid
            ? fmt::format("{:%Y-%m-%d %H:%M}Z", std::chrono::floor<std::chrono::minutes>(*analysis->valid))
            : "?";
    report("surface analysis: {} fronts, {} centers, valid {}", analysis->fronts.size(),
           analysis->centres.size(), valid);
    // Goes over the fronts once per label, so a kind with no fronts still gets its line, with 0
    // segments and 0 points. A front whose kind is 5 or more would count in the total above but in
    // no line here.
    for (std::uint32_t code = 0; code < kFrontLabels.size(); ++code) {
      std::size_t segments = 0, points = 0;
      for (const auto& f : analysis->fronts) {
        if (static_cast<std::uint32_t>(f.kind) != code) continue;
        ++segments;
        points += f.points.size();
      }
      report("  {:<18} {:>3} segments, {:>4} points", kFrontLabels[code], segments, points);
    }
    std::size_t highs = 0, lows = 0;
    // The conditional yields one of the two counters itself, not a copy, so the two add up to the
    // centre count above.
    for (const auto& c : analysis->centres) ++(c.is_high ? highs : lows);
    report("  {} highs, {} lows", highs, lows);
    return {};
  });
}

}  // namespace gustline
