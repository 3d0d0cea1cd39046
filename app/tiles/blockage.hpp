#pragma once
// The beam blockage overlay: the terrain horizon seen from a radar antenna
// (the highest ground elevation angle per azimuth and range, under standard
// refraction) and the share of the beam it hides at a tilt, painted over a
// view as a 256 x 256 image.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/image/image.hpp"
#include "base/channel.hpp"

namespace base {
class HttpClient;
}

namespace gustline {

inline constexpr std::size_t kHorizonAzimuths = 720;  // 0.5° each, 0 = north, clockwise
inline constexpr std::size_t kHorizonRanges = 250;    // 1 km each
inline constexpr std::uint32_t kBlockageImageEdge = 256;

// Two overlays are the same when every field is.
struct BlockageRequest {
  std::string site;
  std::array<std::int64_t, 4> view_e7{};  // x0, y0, x1, y1 in world units x 1e7
  std::int32_t tilt_mdeg = 0;
  bool operator==(const BlockageRequest&) const = default;
};

// The view box (world units: x0 west, y0 north, x1 east, y1 south) and tilt
// in the request's integer form, saturating, NaN as 0.
BlockageRequest blockage_request(std::string site, const std::array<double, 4>& view, float tilt_deg);

// index = azimuth bin x 250 + range bin; degrees.
using HorizonTable = std::vector<float>;

// Ground height in metres at latitude, longitude; none where unknown.
using TerrainLookup = std::function<std::optional<float>(double lat, double lon)>;

HorizonTable build_horizon_table(double site_lat, double site_lon, double antenna_altitude_m,
                                 const TerrainLookup& height_at);

// Premultiplied RGBA, row 0 at the view's north edge; transparent where the
// beam is clear or the point lies 250 km or more from the site.
RgbaImage paint_blockage(const HorizonTable& horizon, double site_lat, double site_lon, double tilt_deg,
                         const std::array<double, 4>& view);

struct BlockageResult {
  BlockageRequest request;
  std::array<double, 4> view{};
  RgbaImage image;
};

struct BlockageJob {
  std::shared_ptr<base::Channel<BlockageResult>> result_tx;
  BlockageRequest request;
  std::shared_ptr<const base::HttpClient> client;
  std::function<void()> repaint;
  double site_lon = 0, site_lat = 0;
  double site_elevation_m = 0;
  double antenna_height_m = 29.8;
  double tilt_deg = 0;
  std::array<double, 4> view{};
};

// Blocking (each terrain lookup may download a tile): run it on the runtime.
// Always sends exactly one result, then asks for a repaint.
void run_blockage_job(BlockageJob job);

}  // namespace gustline
