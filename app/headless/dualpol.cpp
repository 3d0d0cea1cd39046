// --headless-dualpol SITE FREEZING: the dual-polarisation detectors (hail
// spikes, ZDR columns, the bright band) over the newest volume of a site.

#include <algorithm>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "app/headless/radar_volume.hpp"
#include "base/number_text.hpp"
#include "dezova/analysis/detectors.hpp"

namespace gustline {

namespace {

constexpr std::size_t kDualpolListed = 8;
constexpr float kSpikeCoreDbz = 60.0f;
constexpr float kColumnMinZdrDb = 1.0f;
constexpr double kColumnMinDepthKm = 1.0;
// The bright band is looked for on the tilts that cut the melting layer near the radar.
constexpr float kBandLowestTiltDeg = 2.0f, kBandHighestTiltDeg = 10.0f;

struct DualpolImages {
  dezova::SweepImage reflectivity, correlation;  // tilt 0
  std::vector<dezova::SweepImage> zdr, ref, cc;  // every tilt that has the moment
};

base::Result<DualpolImages> dualpol_images(base::Runtime& runtime, const std::string& site) {
  auto scan = fetch_todays_level2_volume(runtime, site);
  if (!scan) return base::fail(scan.error());
  auto z = dezova::build_sweep_image(*scan, dezova::Moment::Reflectivity, 0, nullptr);
  if (!z) return base::fail(z.error());
  auto cc = dezova::build_sweep_image(*scan, dezova::Moment::CorrelationCoefficient, 0, nullptr);
  if (!cc) return base::fail(cc.error());
  return DualpolImages{std::move(*z), std::move(*cc),
                       tilt_images(*scan, dezova::Moment::DifferentialReflectivity),
                       tilt_images(*scan, dezova::Moment::Reflectivity),
                       tilt_images(*scan, dezova::Moment::CorrelationCoefficient)};
}

std::vector<dezova::SweepImage> band_tilts(const std::vector<dezova::SweepImage>& images) {
  std::vector<dezova::SweepImage> kept;
  for (const auto& image : images)
    if (image.elevation_deg >= kBandLowestTiltDeg && image.elevation_deg <= kBandHighestTiltDeg)
      kept.push_back(image);
  return kept;
}

}  // namespace

base::Status run_headless_dualpol(const std::string& site, double freezing_km) {
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    auto images = dualpol_images(frame.runtime(), site);
    if (!images) return base::fail(images.error());
    const auto& im = *images;
    report("{}: {} ZDR tilts, {} Z tilts, {} CC tilts; freezing level {} km ARL", site, im.zdr.size(),
           im.ref.size(), im.cc.size(), base::fixed_number(freezing_km, 1));

    const auto spikes = dezova::detect_tbss(im.reflectivity, im.correlation, kSpikeCoreDbz);
    report("TBSS (hail spikes) at {}deg: {}", base::fixed_number(im.reflectivity.elevation_deg, 2),
           spikes.size());
    for (std::size_t i = 0; i < std::min(spikes.size(), kDualpolListed); ++i) {
      const auto& s = spikes[i];
      report("  {},{}  core {} dBZ  spike {} km  min CC {}", base::fixed_number(s.lat, 3),
             base::fixed_number(s.lon, 3), base::fixed_number(s.core_dbz, 0),
             base::fixed_number(s.spike_km, 1), base::fixed_number(s.min_cc, 2));
    }

    const auto columns =
        dezova::detect_zdr_columns(im.zdr, im.ref, freezing_km, kColumnMinZdrDb, kColumnMinDepthKm);
    report("ZDR columns (>1 dB, >=1 km above the freezing level): {}", columns.size());
    for (std::size_t i = 0; i < std::min(columns.size(), kDualpolListed); ++i) {
      const auto& c = columns[i];
      report("  {},{}  depth {} km  top {} km  max {} dB", base::fixed_number(c.lat, 3),
             base::fixed_number(c.lon, 3), base::fixed_number(c.depth_km, 1), base::fixed_number(c.top_km, 1),
             base::fixed_number(c.max_zdr, 1));
    }

    if (const auto band = dezova::find_bright_band_height(band_tilts(im.cc), band_tilts(im.ref)))
      report("bright band: {} km ARL, mean CC {}, {} gates", base::fixed_number(band->height_km, 2),
             base::fixed_number(band->mean_cc, 2), band->gates);
    else
      report("bright band: none found (no melting layer in view, or clean CC)");
    return {};
  });
}

}  // namespace gustline
