/*
 * Moves wind particles on the CPU and turns their trails into ribbons, and packs model wind into
 * the texel grid for the GPU layer. step_wind_particles finds the view's set, sizes it to the
 * view, then moves or respawns its particles; wind_ribbons afterwards reads the trails and speeds
 * that step left behind. Random draws come from the set's own generator state, so respawns in one
 * view don't disturb another. build_wind_grid_upload is a separate path that shares no state with
 * the particles.
 */
#include "app/render/wind_draw.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "app/render/mercator.hpp"
#include "base/numeric.hpp"
#include "base/utf8.hpp"

namespace gustline {

namespace {

// Screen pixels a particle moves per second for each m/s of wind: 10 m/s over a 1/60 s frame is
// about 2.7 pixels.
constexpr double kPxPerSecPerMs = 16.0;
constexpr double kMaxStepPx = 20.0;
constexpr double kStillAir = 0.2;

double pixels_per_world(double zoom) {
  return 256.0 * std::exp2(zoom);
}

// Bilinear over cell centres, skipping missing or absent samples.
std::optional<float> sample(const dezova::ModelGrid& g, double lon, double lat) {
  if (g.nx == 0 || g.ny == 0 || g.values.size() < g.nx * g.ny) return std::nullopt;
  // The negated test also turns away NaN coordinates, which fail these comparisons.
  if (!(lon >= g.west && lon <= g.east && lat >= g.south && lat <= g.north)) return std::nullopt;
  const double dlon = (g.east - g.west) / static_cast<double>(g.nx);
  const double dlat = (g.north - g.south) / static_cast<double>(g.ny);
  if (!(dlon > 0) || !(dlat > 0)) return std::nullopt;
  // Cell centres sit half a step in from the edges, and row 0 is the northernmost. On the west
  // edge fx is -0.5, so x0 is -1 and that column is skipped below.
  const double fx = (lon - g.west) / dlon - 0.5, fy = (g.north - lat) / dlat - 0.5;
  const double x0 = std::floor(fx), y0 = std::floor(fy);
  const double tx = fx - x0, ty = fy - y0;
  double sum = 0, wsum = 0;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      const double cx = x0 + i, cy = y0 + j;
      if (cx < 0 || cy < 0 || cx >= static_cast<double>(g.nx) || cy >= static_cast<double>(g.ny)) continue;
      const float val = g.values[static_cast<std::size_t>(cy) * g.nx + static_cast<std::size_t>(cx)];
      if (!std::isfinite(val)) continue;
      const double w = (i ? tx : 1 - tx) * (j ? ty : 1 - ty);
      sum += val * w;
      wsum += w;
    }
  // Dividing by the weights actually used keeps the mean right when neighbours are missing: a lone
  // cell of weight 0.25 gives its own value, not a quarter of it.
  if (wsum <= 0) return std::nullopt;
  return static_cast<float>(sum / wsum);
}

std::uint8_t wind_byte(float value) {
  // Maps -40..40 m/s to 0..255: 10 gives 159, and 0 gives 127.5, which rounds to 128.
  const double t = std::clamp(static_cast<double>(value) / 40.0, -1.0, 1.0) * 0.5 + 0.5;
  return static_cast<std::uint8_t>(std::lround(t * 255.0));
}

}  // namespace

WindParticleSet new_wind_particle_set(std::chrono::system_clock::time_point now) {
  WindParticleSet set;
  const auto since = now.time_since_epoch();
  if (since.count() < 0) return set;  // before the epoch: the fixed seed
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() % 1'000'000'000;
  // The added 1 keeps the state off zero, a value xorshift can never leave.
  set.rng = static_cast<std::uint64_t>(ns) + 1;
  return set;
}

std::uint64_t xorshift64(std::uint64_t& x) {
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  return x;
}

void respawn_wind_particle(WindParticleSet& set, std::size_t index, const WindView2d& view) {
  const std::uint64_t s1 = xorshift64(set.rng);
  const std::uint64_t s2 = xorshift64(set.rng);
  const std::uint64_t s3 = xorshift64(set.rng);
  const auto u = static_cast<float>(static_cast<double>(s1 >> 11) * 0x1p-53);
  const auto v = static_cast<float>(static_cast<double>(s2 >> 11) * 0x1p-53);
  const double s = pixels_per_world(view.zoom);
  const double w = view.width, h = view.height;
  WindParticle& p = set.particles[index];
  p.trail[0] = {view.center_x + (static_cast<double>(u * view.width) - 0.5 * w) / s,
                view.center_y + (static_cast<double>(v * view.height) - 0.5 * h) / s};
  // One point is too short for a ribbon, so the jump to the new place isn't drawn as a line.
  p.trail_len = 1;
  p.age = 0;
  p.lifetime = 30 + static_cast<std::uint32_t>(s3 % 60);
  p.speed = 0;
}

void step_wind_particles(std::map<std::int32_t, WindParticleSet>& sets, std::int32_t view_id,
                         const WindView2d& view, float dt, const WindSampler& wind) {
  auto it = sets.find(view_id);
  if (it == sets.end()) it = sets.emplace(view_id, new_wind_particle_set()).first;
  WindParticleSet& set = it->second;

  const double area = static_cast<double>(view.width) * static_cast<double>(view.height);
  // One particle per 1200 square pixels, held to 400..3000: a 1200 x 800 view gets 800.
  const auto n = static_cast<std::size_t>(std::clamp(area / 1200.0, 400.0, 3000.0));
  if (n != set.particles.size() || set.view_size != std::array<float, 2>{view.width, view.height}) {
    set.view_size = {view.width, view.height};
    set.particles.resize(n);
    // Particles that survive the resize stay where they are; the added ones have no trail yet and
    // need placing.
    for (std::size_t i = 0; i < n; ++i)
      if (set.particles[i].trail_len == 0) respawn_wind_particle(set, i, view);
  }

  const double s = pixels_per_world(view.zoom);
  const double half_w = (0.5 * view.width + 20) / s, half_h = (0.5 * view.height + 20) / s;
  for (std::size_t i = 0; i < set.particles.size(); ++i) {
    WindParticle& p = set.particles[i];
    const auto [x, y] = p.trail[0];
    if (std::abs(x - view.center_x) > half_w || std::abs(y - view.center_y) > half_h) {
      respawn_wind_particle(set, i, view);
      continue;
    }
    const auto uv = wind(x, y);
    const double speed = uv ? std::hypot(double((*uv)[0]), double((*uv)[1])) : 0.0;
    // A lifetime of 30 allows 30 moves before the respawn. The speed test also catches NaN and
    // keeps the division below away from zero.
    if (!uv || !(speed >= kStillAir) || p.age + 1 > p.lifetime) {
      respawn_wind_particle(set, i, view);
      continue;
    }
    const double step = std::min(speed * kPxPerSecPerMs * dt / s, kMaxStepPx / s);
    const double f = step / speed;
    // Shifted from the back because the ranges overlap; the oldest point drops off the end.
    std::copy_backward(p.trail.begin(), p.trail.end() - 1, p.trail.end());
    // World y grows southwards, so a northward wind lowers it.
    p.trail[0] = {x + (*uv)[0] * f, y - (*uv)[1] * f};
    p.trail_len = std::min(p.trail_len + 1, kWindTrailPoints);
    p.speed = static_cast<float>(speed);
    p.age += 1;
  }
}

std::vector<WindRibbon> wind_ribbons(const WindParticleSet& set) {
  std::vector<WindRibbon> out;
  for (const auto& p : set.particles) {
    if (p.trail_len < 2) continue;
    WindRibbon r;
    r.points.assign(p.trail.begin(), p.trail.begin() + static_cast<std::ptrdiff_t>(p.trail_len));
    const double knots = static_cast<double>(p.speed) * base::kKnotsPerMetrePerSecond;
    // Gives indices 2..255: 25 kt comes to 128.5, cut to 128. The whole ribbon takes the speed of
    // its latest step.
    r.color_index = static_cast<std::uint8_t>(2 + std::clamp(knots / 50.0, 0.0, 1.0) * 253);
    out.push_back(std::move(r));
  }
  return out;
}

bool use_gpu_wind_from_env() {
  const char* v = std::getenv("GUSTLINE_CPU_WIND");
  return v == nullptr || !base::is_valid_utf8(v);
}

WindGridUpload build_wind_grid_upload(const dezova::ModelGrid& u, const dezova::ModelGrid& v) {
  WindGridUpload up;
  up.pixels.assign(kWindGridBytes, 0);
  up.bbox_min = {static_cast<float>(mercator_x(u.west)), static_cast<float>(mercator_y(u.north))};
  up.bbox_max = {static_cast<float>(mercator_x(u.east)), static_cast<float>(mercator_y(u.south))};
  const double span_x = double(up.bbox_max[0]) - up.bbox_min[0],
               span_y = double(up.bbox_max[1]) - up.bbox_min[1];
  for (std::size_t j = 0; j < kWindGridEdge; ++j)
    for (std::size_t i = 0; i < kWindGridEdge; ++i) {
      const double x = up.bbox_min[0] + (i + 0.5) / kWindGridEdge * span_x;
      const double y = up.bbox_min[1] + (j + 0.5) / kWindGridEdge * span_y;
      // Rows are evenly spaced in Mercator y, not in latitude, so the latitude comes from the
      // inverse projection.
      const double lon = 360.0 * x - 180.0;
      const double lat = std::atan(std::sinh(std::numbers::pi * (1 - 2 * y))) * base::kDegPerRad;
      std::uint8_t* t = &up.pixels[(j * kWindGridEdge + i) * 4];
      const auto su = sample(u, lon, lat), sv = sample(v, lon, lat);
      if (!su || !sv) {
        // 128 is the byte for no wind; the alpha left at 0 tells a texel without data from a calm
        // one, which gets 255 below.
        t[0] = t[1] = 128;
        continue;
      }
      t[0] = wind_byte(*su);
      t[1] = wind_byte(*sv);
      t[3] = 255;
    }
  return up;
}

}  // namespace gustline
