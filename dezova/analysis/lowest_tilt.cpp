/*
 * Gathers the images that the rotation and debris detectors need from one scan, then screens them
 * for weather. The detectors take their images and the screen from the same LowestTilt, and
 * couplets have to be found first because the debris search takes them as input.
 */
#include "dezova/analysis/lowest_tilt.hpp"

#include "dezova/analysis/dealias.hpp"

namespace dezova {

namespace {

const SweepImage* pointer_of(const base::Result<SweepImage>& image) {
  return image ? &*image : nullptr;
}

}  // namespace

// The returned pointers lead into the tilt's own images, so the tilt must outlive the input.
WeatherScreenInput weather_screen_input(const LowestTilt& tilt) {
  return {pointer_of(tilt.reflectivity), pointer_of(tilt.velocity), pointer_of(tilt.spectrum_width),
          pointer_of(tilt.reflectivity_above)};
}

LowestTilt build_lowest_tilt(const radar_archive::RadarScan& scan, DealiasReferences* references) {
  DealiasReferences own;
  LowestTilt t;
  t.reflectivity = build_sweep_image(scan, Moment::Reflectivity, 0, nullptr);
  t.correlation = build_sweep_image(scan, Moment::CorrelationCoefficient, 0, nullptr);
  // build_sweep_image dealiases only when given references, so a null argument is replaced by the
  // local set.
  t.velocity = build_sweep_image(scan, Moment::Velocity, 0, references ? references : &own);
  t.spectrum_width = build_sweep_image(scan, Moment::SpectrumWidth, 0, nullptr);
  t.reflectivity_above = build_sweep_image(scan, Moment::Reflectivity, 1, nullptr);
  // Has to follow the image builds, since the screen reads them through pointers into t.
  t.weather = screen_weather(weather_screen_input(t));
  return t;
}

std::vector<RotationCouplet> lowest_tilt_couplets(const LowestTilt& tilt) {
  if (!tilt.velocity) return {};
  return detect_rotation_couplets(*tilt.velocity, tilt.weather);
}

std::vector<TdsCluster> lowest_tilt_tds(const LowestTilt& tilt, std::span<const RotationCouplet> couplets) {
  if (!tilt.reflectivity || !tilt.correlation) return {};
  return detect_tds(*tilt.reflectivity, *tilt.correlation, tilt.weather, couplets);
}

}  // namespace dezova
