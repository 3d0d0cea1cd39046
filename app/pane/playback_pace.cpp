/*
 * Turns a frame rate into a wait between frames; the rate is tested before the division, so zero,
 * negative and NaN rates never reach the clamp.
 */
#include "app/pane/playback_pace.hpp"

#include <algorithm>
#include <cmath>

namespace gustline {

double frame_interval_seconds(float frame_rate) {
  if (!std::isfinite(frame_rate) || frame_rate <= 0) return 10.0;
  return std::clamp(1.0 / static_cast<double>(frame_rate), 0.05, 10.0);
}

double loop_frame_interval_seconds(float frame_rate, bool battery_saver) {
  const double interval = frame_interval_seconds(frame_rate);
  return battery_saver ? std::min(2 * interval, 10.0) : interval;
}

}  // namespace gustline
