/*
 * Turns a cell's offset from the radar into a fixed-width texture window, computed separately for
 * each horizontal axis.
 */
#include "dezova/analysis/volume_focus.hpp"

#include <algorithm>

namespace dezova {

namespace {

constexpr float kHalfExtentKm = 150.0f;
constexpr float kHalfWindow = 0.1f;  // 30 km of the 300 km texture

TextureRange focus_range(float offset_km) {
  const float t = std::clamp((offset_km + kHalfExtentKm) / (2 * kHalfExtentKm), 0.0f, 1.0f);
  const float lo = t - kHalfWindow, hi = t + kHalfWindow;
  if (lo < 0.0f) return {0.0f, 2 * kHalfWindow};
  // At 140 km, t is 0.967 and hi 1.067, so the window becomes 0.8 to 1.0, or 90 to 150 km.
  if (hi > 1.0f) return {1.0f - 2 * kHalfWindow, 1.0f};
  return {lo, hi};
}

}  // namespace

VolumeFocusBox volume_focus_box(float east_km, float north_km) {
  return {focus_range(east_km), focus_range(north_km), {0.0f, 1.0f}};
}

}  // namespace dezova
