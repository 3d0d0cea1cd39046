/*
 * Works out how far terrain hides a radar beam and paints the result over a map view.
 * run_blockage_job first has build_horizon_table trace rays outward from the site, then has
 * paint_blockage trace each pixel back to an azimuth and range and look up the horizon there. Both
 * sides must index the table alike, as azimuth bin times kHorizonRanges plus range bin. The
 * finished image goes out through the job's channel.
 */
#include "app/tiles/blockage.hpp"

#include <cmath>
#include <limits>
#include <numbers>

#include "app/tiles/elevation.hpp"
#include "base/numeric.hpp"
#include "dezova/features/earth_distance.hpp"

namespace gustline {
namespace {

// 2 x (4/3) x 6371 km: the beam path under standard refraction.
constexpr double kRefractionDivisorKm = 16989.333333333332;
constexpr double kBeamWidthDeg = 0.95;
constexpr double kMaxRangeKm = 250.0;

constexpr double rad(double d) {
  return d * base::kRadPerDeg;
}
constexpr double deg(double r) {
  return r * base::kDegPerRad;
}

// 0.25 km steps over the first 10 km, then whole kilometres to 250.
std::vector<double> sample_distances() {
  // That makes 40 + 240 = 280 samples per azimuth. Range bins 0 to 9 get four samples each and the
  // later ones a single sample, so no bin is left unwritten.
  std::vector<double> d;
  for (int i = 1; i <= 40; ++i) d.push_back(i * 0.25);
  for (int k = 11; k <= 250; ++k) d.push_back(k);
  return d;
}

// Straight alpha to premultiplied, rounded.
std::uint8_t premultiply(std::uint8_t c, std::uint8_t a) {
  // Adding 127 before the division rounds to nearest: colour 200 at alpha 75 gives 15127 / 255 =
  // 59, where plain truncation of 58.8 would give 58.
  return static_cast<std::uint8_t>((static_cast<unsigned>(c) * a + 127) / 255);
}

}  // namespace

BlockageRequest blockage_request(std::string site, const std::array<double, 4>& view, float tilt_deg) {
  BlockageRequest r;
  r.site = std::move(site);
  // Integers let two requests be compared exactly with ==. A view edge of 0.5 becomes 5000000, and
  // a tilt of 0.5 degrees becomes 500.
  for (std::size_t i = 0; i < 4; ++i) r.view_e7[i] = base::sat_cast<std::int64_t>(view[i] * 1e7);
  r.tilt_mdeg = base::sat_cast<std::int32_t>(tilt_deg * 1000.0f);
  return r;
}

HorizonTable build_horizon_table(double site_lat, double site_lon, double antenna_altitude_m,
                                 const TerrainLookup& height_at) {
  HorizonTable table(kHorizonAzimuths * kHorizonRanges, std::numeric_limits<float>::lowest());
  const std::vector<double> distances = sample_distances();
  const double phi1 = rad(site_lat), lambda1 = rad(site_lon);
  for (std::size_t k = 0; k < kHorizonAzimuths; ++k) {
    const double theta = rad(k * 360.0 / kHorizonAzimuths);
    // The running maximum starts afresh for each azimuth and is carried outward, so a near ridge
    // goes on hiding the beam at every range behind it.
    double m = std::numeric_limits<double>::lowest();
    for (double d : distances) {
      // Distance along the ground as an angle at the earth's centre, in radians; the next two
      // formulas give the point reached from the site at that angle and bearing theta.
      const double delta = d / (dezova::kEarthDiameterKm / 2);
      const double phi2 =
          std::asin(std::sin(phi1) * std::cos(delta) + std::cos(phi1) * std::sin(delta) * std::cos(theta));
      const double lambda2 = lambda1 + std::atan2(std::sin(theta) * std::sin(delta) * std::cos(phi1),
                                                  std::cos(delta) - std::sin(phi1) * std::sin(phi2));
      if (const auto h = height_at(deg(phi2), deg(lambda2))) {
        // Height over the antenna in km, less the drop from earth curvature, divided by distance.
        // Ground 1000 m above the antenna at 100 km drops by 10000 / 16989.3 = 0.589 km, which
        // leaves 0.411 / 100, or about 0.24 degrees.
        const double e =
            deg(std::atan(((*h - antenna_altitude_m) / 1000.0 - d * d / kRefractionDivisorKm) / d));
        if (!std::isnan(e)) m = std::max(m, e);
      }
      // Samples at 0.25 to 1.0 km share bin 0, and 250 km lands in bin 249. Later samples
      // overwrite earlier ones in a bin, which loses nothing because m never falls.
      const auto bin = static_cast<std::size_t>(std::clamp(std::ceil(d) - 1.0, 0.0, kHorizonRanges - 1.0));
      table[k * kHorizonRanges + bin] = static_cast<float>(m);
    }
  }
  return table;
}

RgbaImage paint_blockage(const HorizonTable& horizon, double site_lat, double site_lon, double tilt_deg,
                         const std::array<double, 4>& view) {
  RgbaImage img;
  img.width = img.height = kBlockageImageEdge;
  img.pixels.assign(std::size_t{kBlockageImageEdge} * kBlockageImageEdge * 4, 0);
  const double phi1 = rad(site_lat), lambda1 = rad(site_lon);
  const auto [x0, y0, x1, y1] = view;
  for (std::uint32_t i = 0; i < kBlockageImageEdge; ++i) {
    // The half steps sample the centre of the pixel, not its corner.
    const double yn = y0 + (i + 0.5) * (y1 - y0) / kBlockageImageEdge;
    // Inverse Web Mercator: yn = 0.5 gives sinh(0), the equator, and smaller values lie further
    // north.
    const double phi2 = std::atan(std::sinh((1.0 - 2.0 * yn) * std::numbers::pi));
    for (std::uint32_t j = 0; j < kBlockageImageEdge; ++j) {
      const double xn = x0 + (j + 0.5) * (x1 - x0) / kBlockageImageEdge;
      const double lambda2 = rad(xn * 360.0 - 180.0);
      const double dlambda = lambda2 - lambda1;
      const double d = dezova::great_circle_km(site_lon, site_lat, xn * 360.0 - 180.0, deg(phi2));
      // Written as a negation so that a NaN distance is skipped too.
      if (!(d < kMaxRangeKm)) continue;
      const double b = deg(
          std::atan2(std::sin(dlambda) * std::cos(phi2),
                     std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dlambda)));
      // atan2 gives -180 to 180 degrees, so the bearing is shifted into 0 to 360 first: -90
      // becomes 270 and falls in bin 540.
      const auto az = std::min<std::size_t>(
          static_cast<std::size_t>(std::floor(std::fmod(b + 360.0, 360.0) / 360.0 * kHorizonAzimuths)),
          kHorizonAzimuths - 1);
      const auto rb = std::min<std::size_t>(static_cast<std::size_t>(std::floor(d)), kHorizonRanges - 1);
      const float h = horizon[az * kHorizonRanges + rb];
      // The share of the beam's height below the horizon. At tilt 0.5 the beam starts at 0.025
      // degrees, so a horizon of 0.31 hides 0.285 / 0.95 = 0.3 of it, painted with alpha 0.3 x 130
      // = 39.
      const float f =
          std::clamp(static_cast<float>((h - (tilt_deg - kBeamWidthDeg / 2)) / kBeamWidthDeg), 0.0f, 1.0f);
      if (f < 0.1f) continue;
      const bool heavy = !(f < 0.5f);
      const auto alpha =
          static_cast<std::uint8_t>(std::min(std::max(f * (heavy ? 150.0f : 130.0f), 0.0f), 255.0f));
      if (alpha == 0) continue;
      const std::uint8_t r = heavy ? 200 : 230, g = heavy ? 40 : 170, bl = 40;
      std::uint8_t* px = &img.pixels[(std::size_t{i} * kBlockageImageEdge + j) * 4];
      px[0] = premultiply(r, alpha);
      px[1] = premultiply(g, alpha);
      px[2] = premultiply(bl, alpha);
      px[3] = alpha;
    }
  }
  return img;
}

void run_blockage_job(BlockageJob job) {
  const double altitude = job.site_elevation_m + job.antenna_height_m;
  const base::HttpClient& client = *job.client;
  HorizonTable horizon =
      build_horizon_table(job.site_lat, job.site_lon, altitude,
                          [&](double lat, double lon) { return terrain_elevation_at(client, lat, lon); });
  RgbaImage image = paint_blockage(horizon, job.site_lat, job.site_lon, job.tilt_deg, job.view);
  // Swapping with an empty table gives its 720 x 250 floats back before the send; clear() would
  // keep the memory.
  HorizonTable().swap(horizon);
  job.result_tx->send(BlockageResult{std::move(job.request), job.view, std::move(image)});
  // The send comes first, so the repaint asked for here can already find the result in the
  // channel.
  if (job.repaint) job.repaint();
}

}  // namespace gustline
