#include "app/pane/playback_pace.hpp"

#include <algorithm>
#include <cmath>

namespace gustline {

double frame_interval_seconds(float frame_rate) {
  if (!std::isfinite(frame_rate) || frame_rate <= 0) return 10.0;
  return std::clamp(1.0 / static_cast<double>(frame_rate), 0.05, 10.0);
}

}  // namespace gustline
