#pragma once
// The lowest tilt of a volume as the debris and rotation detectors read it:
// its reflectivity, correlation, dealiased velocity and spectrum width, the
// reflectivity one tilt up, and the weather screen built from them. The jobs,
// the rules and the backtest build it from a scan; the map pane assembles the
// same input from its own image cache.

#include <span>
#include <vector>
#include "base/result.hpp"

#include "dezova/analysis/detectors.hpp"
#include "dezova/analysis/sweep_image.hpp"
#include "dezova/analysis/weather_screen.hpp"
#include "radar-archive/scan.hpp"

namespace dezova {

class DealiasReferences;

// Each image, or the builder's error for it.
struct LowestTilt {
  base::Result<SweepImage> reflectivity, correlation, velocity, spectrum_width, reflectivity_above;
  WeatherScreen weather;
};

// Velocities are dealiased against
// `references`, or against a set of this call's own when it is null.
LowestTilt build_lowest_tilt(const radar_archive::RadarScan& scan, DealiasReferences* references);

// The screen's input from images of one tilt (any may be null).
WeatherScreenInput weather_screen_input(const LowestTilt& tilt);

// The tilt's couplets over weather; nothing without velocity.
std::vector<RotationCouplet> lowest_tilt_couplets(const LowestTilt& tilt);
// Its debris signatures inside those couplets; nothing without reflectivity or correlation.
std::vector<TdsCluster> lowest_tilt_tds(const LowestTilt& tilt, std::span<const RotationCouplet> couplets);

}  // namespace dezova
