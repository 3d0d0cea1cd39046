/*
 * Turns one national snowfall GRIB2 file into a fixed latitude-longitude raster, trying recent
 * issues until one decodes. The fetch walks the candidate addresses, and each body goes to the
 * decoder, which reads the Lambert geometry straight from the grid definition section and leaves
 * the values to the grib library. Every output cell centre is then projected onto the file's grid
 * and takes the nearest point. Working from output to input this way leaves no holes between
 * cells. Nothing is kept between calls.
 */
#include "dezova/feeds/models/nohrsc.hpp"

#include <fmt/chrono.h>
#include <fmt/core.h>

#include <cmath>
#include <exception>
#include <limits>
#include <numbers>

#include "base/bytes.hpp"
#include "base/log.hpp"
#include "base/numeric.hpp"
#include "grib/message.hpp"

namespace dezova {

namespace {

// The east and south bounds written at the end of the decoder follow from these: -126 + 2400 *
// 0.025 = -66 and 51 - 1120 * 0.025 = 23. Change them together.
constexpr std::uint64_t kOutNx = 2400, kOutNy = 1120;
constexpr double kWest = -126.0, kNorth = 51.0, kCell = 0.025;
constexpr double kEarthRadius = 6371229.0;

// Sign and magnitude: the top bit is the sign.
double signed_micro_degrees(std::uint32_t v) {
  const double mag = static_cast<double>(v & 0x7fffffffu) * 1e-6;
  return (v & 0x80000000u) ? -mag : mag;
}

// A cone touching the sphere at one latitude. rhoD is the radius at that latitude, so y is zero
// where it crosses the meridian lov.
struct Lambert {
  double n, F, rhoD, lov;
  double rho(double phi) const { return F / std::pow(std::tan(std::numbers::pi / 4 + phi / 2), n); }
  std::pair<double, double> xy(double lat_deg, double lon_deg) const {
    // Brings the difference from lov into -180..180 whichever longitude convention each side uses:
    // -126 against 265 gives 149, then -31 degrees. fmod keeps the sign of its input, hence the
    // correction below.
    double d = std::fmod(lon_deg - lov + 540.0, 360.0);
    if (d < 0) d += 360.0;
    const double theta = n * (d - 180.0) * base::kRadPerDeg;
    const double r = rho(lat_deg * base::kRadPerDeg);
    return {r * std::sin(theta), rhoD - r * std::cos(theta)};
  }
};

}  // namespace

std::vector<std::string> snowfall_candidate_urls(std::uint16_t period, base::SysTime now) {
  const auto hour = std::chrono::floor<std::chrono::hours>(now);
  const auto day = std::chrono::floor<std::chrono::days>(hour);
  const auto h = std::chrono::duration_cast<std::chrono::hours>(hour - day).count();
  // At 14 UTC, 14 % 6 = 2, so the first issue is 12 UTC. The month folder is formatted from the
  // same stepped-back time as the file name, so the two agree across a month's end.
  const auto first = hour - std::chrono::hours{h % 6};
  std::vector<std::string> out;
  for (int k = 0; k < 8; ++k) {
    const auto t = std::chrono::floor<std::chrono::seconds>(first - std::chrono::hours{6 * k});
    out.push_back(fmt::format("{}/snowfall_v2/data/{:%Y%m}/sfav2_CONUS_{}h_{:%Y%m%d%H}_grid184.grb2",
                              kNohrscServer, t, period, t));
  }
  return out;
}

base::Result<ModelGrid> decode_snowfall_grib(std::string_view text) {
  const base::ByteSpan b(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  const std::uint64_t size = b.size();
  if (size < 21) return base::fail("no grid definition section");
  // Sections start after the 16-byte indicator; each opens with a four-byte length and a one-byte
  // number.
  std::uint64_t o = 16;
  for (;;) {
    if (o + 4 > size) return base::fail(fmt::format("grib truncated at {}", o));
    const std::uint64_t len = base::read_be_u32(b, o);
    // A zero length would keep the loop at the same offset for ever.
    if (len == 0) return base::fail("no grid definition section");
    if (o + 4 < size && b[o + 4] == 3) break;
    o += len;
    if (o + 5 > size) return base::fail("no grid definition section");
  }
  if (o + 14 > size || base::read_be_u16(b, o + 12) != 30) return base::fail("not a Lambert conformal grid");
  auto field = [&](std::uint64_t at) -> base::Result<std::uint32_t> {
    if (o + at + 4 > size) return base::fail(fmt::format("grib truncated at {}", o + at));
    return base::read_be_u32(b, o + at);
  };
  std::uint32_t raw[8];
  // Offsets from the start of section 3. The step from 42 to 47 passes over a one-byte flag field
  // between the first point and the reference latitude.
  const std::uint64_t offsets[8] = {30, 34, 38, 42, 47, 51, 55, 59};
  for (int i = 0; i < 8; ++i) {
    auto v = field(offsets[i]);
    if (!v) return base::fail(v.error());
    raw[i] = *v;
  }
  const std::uint64_t nx = raw[0], ny = raw[1];
  const double la1 = signed_micro_degrees(raw[2]), lo1 = signed_micro_degrees(raw[3]);
  const double lad = signed_micro_degrees(raw[4]), lov = signed_micro_degrees(raw[5]);
  const double dx = raw[6] * 1e-3, dy = raw[7] * 1e-3;

  const auto msg = grib::read_grib_message(b);
  if (!msg) return base::fail("no GRIB2 message");
  const auto valid = grib::message_valid_time(*msg);
  if (!valid) return base::fail(grib_decode_error(valid.error()));
  const auto values = grib::unpack_message_values(*msg);
  if (!values) return base::fail(grib_decode_error(values.error()));
  // This equality is what keeps the index fj * nx + fi inside the values further down.
  if (values->size() != nx * ny)
    return base::fail(fmt::format("grid {}x{} != {} values", nx, ny, values->size()));

  const double ladr = lad * base::kRadPerDeg;
  const double n = std::sin(ladr);
  Lambert p{n, kEarthRadius * std::cos(ladr) * std::pow(std::tan(std::numbers::pi / 4 + ladr / 2), n) / n, 0,
            lov};
  // Can only be set once n and F are in place, because rho reads both.
  p.rhoD = p.rho(ladr);
  const auto [x1, y1] = p.xy(la1, lo1);

  ModelGrid g;
  g.values.assign(kOutNx * kOutNy, std::numeric_limits<float>::quiet_NaN());
  for (std::uint64_t r = 0; r < kOutNy; ++r) {
    const double lat = kNorth - (static_cast<double>(r) + 0.5) * kCell;
    for (std::uint64_t c = 0; c < kOutNx; ++c) {
      const double lon = kWest + (static_cast<double>(c) + 0.5) * kCell;
      const auto [x, y] = p.xy(lat, lon);
      // Grid indices count from the file's first point, in metres east and north; 12.4 steps
      // rounds to column 12.
      const double fi = std::round((x - x1) / dx), fj = std::round((y - y1) / dy);
      // Written as a negation so that a NaN index is rejected too. Such cells stay NaN.
      if (!(fi >= 0 && fj >= 0 && fi < static_cast<double>(nx) && fj < static_cast<double>(ny))) continue;
      const double v = (*values)[static_cast<std::uint64_t>(fj) * nx + static_cast<std::uint64_t>(fi)];
      // Zero snowfall is a value and is kept; negative or non-finite points leave the cell NaN.
      if (std::isfinite(v) && v >= 0) g.values[r * kOutNx + c] = static_cast<float>(v);
    }
  }
  g.nx = kOutNx;
  g.ny = kOutNy;
  g.west = kWest;
  g.east = -66.0;
  g.north = kNorth;
  g.south = 23.0;
  g.valid_time = std::chrono::time_point_cast<std::chrono::nanoseconds>(*valid);
  return g;
}

base::Result<ModelGrid> fetch_snowfall_analysis(const base::HttpClient& client, std::uint16_t period,
                                                const base::Clock& clock) {
  for (const auto& url : snowfall_candidate_urls(period, clock.now())) {
    base::HttpRequest req;
    req.url = url;
    req.max_body_bytes = kMaxSnowfallFileBytes;
    const auto resp = client.send(req);
    // A failed transfer and an error status are treated alike: the next older issue is tried.
    if (!resp || !resp->ok()) continue;
    try {
      auto g = decode_snowfall_grib(resp->body);
      if (g) return g;
      base::log_warn("dezova::nohrsc", "nohrsc decode {}: {}", url, g.error());
    } catch (const std::exception&) {
      base::log_warn("dezova::nohrsc", "nohrsc decode panicked for {}", url);
    }
  }
  return base::fail(fmt::format("no {}h snowfall analysis in the last two days", period));
}

}  // namespace dezova
