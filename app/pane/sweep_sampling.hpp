#pragma once
// Radar values read out of a pane's scan for the analysis features: one
// moment over every tilt (the dual-polarisation detectors, the section), and
// the value of one sweep image at a map point (the rain walk, point queries).

#include <cstdint>
#include <optional>
#include <vector>

#include "app/pane/pane_scan.hpp"

namespace gustline {

// The images of `moment` of every tilt that has one, in tilt order, through
// the entry's cache, without dealiasing.
std::vector<dezova::SweepImage> collect_moment_sweeps(PaneScan& entry, std::uint8_t moment);

struct SweepSampler {
  SharedSweep image;
  double site_lon = 0, site_lat = 0;
  float value_span = 0;  // value_max - value_min of the moment's codes
};

// The sampler of an image at its own radar, with the image's code span.
SweepSampler sweep_sampler(SharedSweep image);

// The value at a point by ground range and bearing (nearest gate and row):
// none off the gates; minus infinity for a bin without data or range folded.
std::optional<float> sample_sweep_at(const SweepSampler& sampler, double lon, double lat);

}  // namespace gustline
