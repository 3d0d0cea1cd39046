#pragma once
// Text helpers of the observation command's report.

#include <string>
#include <vector>

namespace gustline {

// "lo..hi (n=N)" with one decimal each, NaN ignored in the fold; "—" for none.
std::string format_series_range(std::vector<float> values);

}  // namespace gustline
