#include "dezova/feeds/models/grib_point.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

#include "base/numeric.hpp"
#include "grib/metadata.hpp"
#include "grib/sections/section.hpp"
#include "grib/utils/iter/projection.hpp"

namespace dezova {

namespace {

// Scanning-mode flags: points of a column adjacent (0x20), rows in
// alternating directions (0x10).
constexpr std::uint8_t kColumnsConsecutive = 0x20;
constexpr std::uint8_t kAlternateRows = 0x10;

std::optional<std::uint8_t> latlon_scan_mode(const grib::GribMessage& m) {
  if (const auto* g1 = std::get_if<grib::Grib1Message>(&m)) {
    if (!g1->gds) return std::nullopt;
    if (const auto* ll = std::get_if<grib::Grib1LatLon>(&*g1->gds)) return ll->scan_mode;
    if (const auto* ga = std::get_if<grib::Grib1Gaussian>(&*g1->gds)) return ga->scan_mode;
    return std::nullopt;
  }
  const auto& g2 = std::get<grib::Grib2Message>(m);
  const auto s3 = grib::find_section(g2.buffer, g2.offset, 3);
  if (!s3 || s3->bytes.size() < 72) return std::nullopt;
  return s3->bytes[71];  // octet 72 of template 3.0
}

// Every point's coordinates in the message's scanning order, and the length
// of the runs of consecutive points (a row, or a column with flag 0x20).
struct PointGrid {
  std::vector<double> lats, lons;
  std::size_t run = 0;
};

PointGrid expand_latlon(const std::vector<double>& lat_axis, const std::vector<double>& lon_axis,
                        std::uint8_t scan) {
  PointGrid g;
  const std::size_t ni = lon_axis.size(), nj = lat_axis.size();
  const bool columns = (scan & kColumnsConsecutive) != 0;
  const bool alternate = (scan & kAlternateRows) != 0;
  const std::size_t outer = columns ? ni : nj, inner = columns ? nj : ni;
  g.run = inner;
  g.lats.reserve(ni * nj);
  g.lons.reserve(ni * nj);
  for (std::size_t o = 0; o < outer; ++o)
    for (std::size_t k = 0; k < inner; ++k) {
      const std::size_t in = alternate && o % 2 == 1 ? inner - 1 - k : k;
      const std::size_t i = columns ? o : in, j = columns ? in : o;
      g.lats.push_back(lat_axis[j]);
      g.lons.push_back(lon_axis[i]);
    }
  return g;
}

// Squared distance in degrees with longitudes shrunk by the cosine of the
// target's latitude; longitude differences wrap, so 260 and -100 are one place.
double distance2(double lat_a, double lon_a, double lat_b, double lon_b, double c) {
  const double dlat = lat_a - lat_b;
  const double dlon = std::remainder(lon_a - lon_b, 360.0) * c;
  return dlat * dlat + dlon * dlon;
}

}  // namespace

base::Result<double> sample_grib_point_job(std::string_view bytes, double lon, double lat) {
  const grib::Bytes buf(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const auto msg = grib::read_grib_message(buf);
  if (!msg) return base::fail("no GRIB2 message");
  const auto md = grib::grib_message_metadata(*msg);
  if (!md) return base::fail(grib::describe(md.error()));
  const auto values = grib::unpack_message_values(*msg);
  if (!values) return base::fail(grib::describe(values.error()));
  auto ll = grib::project_grid_latlng(*md);
  if (!ll) return base::fail(grib::describe(ll.error()));

  PointGrid grid;
  if (!std::holds_alternative<grib::LatLngProjector>(md->projector)) {
    // Projected grids give one coordinate per point, rows of x_count.
    grid.lats = std::move(ll->first);
    grid.lons = std::move(ll->second);
    grid.run = md->grid_shape.second;
  } else {
    // A latitude-longitude grid gives its two axes; the values follow the
    // scanning mode over them.
    grid = expand_latlon(ll->first, ll->second, latlon_scan_mode(*msg).value_or(0));
  }
  if (grid.lats.size() != values->size() || grid.lons.size() != values->size())
    return base::fail("latlng/data mismatch");

  const double c = std::cos(lat * base::kRadPerDeg);
  std::optional<std::size_t> best;
  double best_d = std::numeric_limits<double>::max();
  for (std::size_t i = 0; i < values->size(); ++i) {
    if (!std::isfinite((*values)[i]) || !std::isfinite(grid.lats[i]) || !std::isfinite(grid.lons[i]))
      continue;
    const double d = distance2(grid.lats[i], grid.lons[i], lat, lon, c);
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  if (!best) return base::fail("no finite grid point");

  // Any grid has a nearest point, however far the position lies outside it:
  // a sample is refused when the position is farther from that point than the
  // point is from its farthest direct neighbour, one cell.
  const std::size_t b = *best, n = values->size(), run = grid.run;
  double cell = -1;
  auto neighbour = [&](std::size_t k) {
    if (!std::isfinite(grid.lats[k]) || !std::isfinite(grid.lons[k])) return;
    cell = std::max(cell, distance2(grid.lats[k], grid.lons[k], grid.lats[b], grid.lons[b], c));
  };
  if (run > 0) {
    if (b % run > 0) neighbour(b - 1);
    if (b % run + 1 < run && b + 1 < n) neighbour(b + 1);
    if (b >= run) neighbour(b - run);
    if (b + run < n) neighbour(b + run);
  }
  if (cell >= 0 && best_d > cell) return base::fail("position lies outside the grid");
  return (*values)[b];
}

std::future<base::Result<double>> start_grib_point_sample(base::Runtime& runtime, std::string bytes,
                                                          double lon, double lat) {
  return runtime.spawn_blocking([bytes = std::move(bytes), lon, lat]() mutable {
    auto r = sample_grib_point_job(bytes, lon, lat);
    std::string().swap(bytes);
    return r;
  });
}

}  // namespace dezova
