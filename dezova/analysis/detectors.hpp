#pragma once
// The radar detectors: tornado debris, gate-to-gate rotation, hail spikes, ZDR
// columns and the bright band. Each is a pure function of sweep images built
// from one volume; none fails, and no finding is an empty result. Findings of
// the first four feed the alert rules (RuleTrigger Tds, Rotation, Tbss, ZdrColumn).
//
// Debris and rotation are looked for only over weather (weather_screen.hpp):
// ground clutter near the radar shows low correlation in strong echo and
// velocities of both signs side by side, and an alarm from it is worse than
// none.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dezova/analysis/sweep_image.hpp"
#include "dezova/analysis/weather_screen.hpp"

namespace dezova {

// A 0.04-degree bin where strong reflectivity meets low correlation.
struct TdsCluster {
  double lat = 0;
  double lon = 0;
  std::uint64_t gates = 0;  // qualifying gates in the bin
  float min_cc = 0;
};

// A 0.04-degree bin of azimuthally adjacent gate pairs with opposite radial velocities.
struct RotationCouplet {
  double lat = 0;
  double lon = 0;
  std::uint64_t gates = 0;  // qualifying gate pairs in the bin
  float vrot = 0;           // half the velocity spread seen in the bin, m/s
  float max_shear = 0;      // largest gate-to-gate difference, m/s
  float range_km = 0;       // mean range of the pairs
};

// One dealiased velocity image (m/s) and the weather screen of its tilt; strongest
// rotation first. Both gates of a pair must hold weather and a velocity that is
// smooth along the radial.
std::vector<RotationCouplet> detect_rotation_couplets(const SweepImage& velocity,
                                                      const WeatherScreen& weather);

// A cluster counts only if it lies within this distance of a couplet's centre:
// debris is lofted by the tornado, so it sits in its rotation.
inline constexpr double kTdsCoupletDistanceKm = 5.0;

// Reflectivity and correlation-coefficient images of one tilt, the weather screen
// of that tilt and the tilt's rotation couplets; largest clusters first. Only
// gates the screen passes count.
std::vector<TdsCluster> detect_tds(const SweepImage& reflectivity, const SweepImage& correlation,
                                   const WeatherScreen& weather, std::span<const RotationCouplet> couplets);

// A hail core with weak, low-correlation echo streaking out behind it.
struct HailSpike {
  double lat = 0;  // mean position of the cores in the bin
  double lon = 0;
  float core_dbz = 0;  // strongest core
  float spike_km = 0;  // longest spike
  float min_cc = 0;    // lowest correlation along the bin's spikes
};

// Reflectivity and correlation images of one tilt and the core threshold (the
// tuning's `tbss_core_dbz`); strongest cores first.
std::vector<HailSpike> detect_tbss(const SweepImage& reflectivity, const SweepImage& correlation,
                                   float core_threshold_dbz);

// A bin of columns where positive ZDR rises from the freezing level.
struct ZdrColumnDetection {
  double lat = 0;
  double lon = 0;
  double depth_km = 0;  // greatest depth above the freezing level
  double top_km = 0;    // beam height of that column's top, above the radar
  float max_zdr = 0;
};

// Every ZDR and every reflectivity image of a volume, the freezing level in km above
// the radar, and the tuning's `zdr_min_db` and `zdr_min_depth_km`; deepest first.
std::vector<ZdrColumnDetection> detect_zdr_columns(SweepImageRefs zdr, SweepImageRefs reflectivity,
                                                   double freezing_level_km, float min_zdr_db,
                                                   double min_depth_km);
std::vector<ZdrColumnDetection> detect_zdr_columns(std::span<const SweepImage> zdr,
                                                   std::span<const SweepImage> reflectivity,
                                                   double freezing_level_km, float min_zdr_db,
                                                   double min_depth_km);

// The melting layer's height from the fullest 0.25 km class of bright-band gates.
struct BrightBand {
  double height_km = 0;  // class centre, above the radar
  std::uint64_t gates = 0;
  double mean_cc = 0;
};

// Images of a volume (only the correlation ones are read) and its reflectivity images;
// nothing when no class reaches 200 gates.
std::optional<BrightBand> find_bright_band_height(SweepImageRefs images, SweepImageRefs reflectivity);
std::optional<BrightBand> find_bright_band_height(std::span<const SweepImage> images,
                                                  std::span<const SweepImage> reflectivity);

}  // namespace dezova
