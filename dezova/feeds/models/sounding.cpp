#include "dezova/feeds/models/sounding.hpp"

#include <fmt/chrono.h>
#include <fmt/core.h>

#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <numbers>

#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/models/bounded_jobs.hpp"
#include "dezova/feeds/models/hrrr.hpp"
#include "grib/message.hpp"
#include "grib/metadata.hpp"
#include "grib/utils/iter/projection.hpp"

namespace dezova {

namespace {

constexpr SoundingVariable kVariables[] = {SoundingVariable::Tmp, SoundingVariable::Dpt,
                                           SoundingVariable::Ugrd, SoundingVariable::Vgrd};
constexpr std::size_t kDownloadsInFlight = 8;
constexpr std::size_t kMinLevels = 3;

// Longitude difference brought into -180..180.
double lon_gap(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d < -180.0) d += 360.0;
  return d;
}

}  // namespace

std::string_view sounding_variable_name(SoundingVariable v) {
  switch (v) {
    case SoundingVariable::Tmp:
      return "TMP";
    case SoundingVariable::Dpt:
      return "DPT";
    case SoundingVariable::Ugrd:
      return "UGRD";
    case SoundingVariable::Vgrd:
      return "VGRD";
  }
  return "";
}

std::vector<SoundingFieldRange> sounding_field_ranges(std::string_view idx) {
  std::vector<SoundingFieldRange> out;
  for (const auto level : kSoundingLevelsHpa) {
    const auto level_text = fmt::format("{} mb", level);
    for (const auto v : kVariables)
      if (const auto r = find_idx_byte_range(idx, sounding_variable_name(v), level_text))
        out.push_back({v, r->start, level, r->end});
  }
  return out;
}

std::string sounding_grib_url(base::SysTime run, std::uint8_t forecast_hour) {
  return regional_model_grib_url(RegionalModel::HrrrPressure, run, forecast_hour);
}

base::Result<double> sample_record_at(std::string_view bytes, double lon, double lat) {
  const grib::Bytes buf(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const auto msg = grib::read_grib_message(buf);
  if (!msg) return base::fail("no GRIB2 message");
  const auto md = grib::grib_message_metadata(*msg);
  if (!md) return base::fail(grib::describe(md.error()));
  const auto values = grib::unpack_message_values(*msg);
  if (!values) return base::fail(grib::describe(values.error()));
  auto ll = grib::project_grid_latlng(*md);
  if (!ll) return base::fail(grib::describe(ll.error()));
  auto& [lats, lons] = *ll;
  std::size_t columns = md->grid_shape.second;
  // Latitude-longitude grids give their two axes: one point per pair, rows of longitudes.
  if (lats.size() != values->size() && lats.size() * lons.size() == values->size()) {
    std::vector<double> plat, plon;
    plat.reserve(values->size());
    plon.reserve(values->size());
    for (const double y : lats)
      for (const double x : lons) {
        plat.push_back(y);
        plon.push_back(x);
      }
    columns = lons.size();
    lats = std::move(plat);
    lons = std::move(plon);
  }
  if (values->size() != lats.size() || values->size() != lons.size())
    return base::fail("latlng/data mismatch");
  const double c = std::cos(lat * std::numbers::pi / 180.0);
  const auto dist = [&](std::size_t i, double to_lat, double to_lon) {
    const double dy = lats[i] - to_lat, dx = lon_gap(lons[i], to_lon) * c;
    return dy * dy + dx * dx;
  };
  constexpr double kFar = std::numeric_limits<double>::max();
  double best = kFar, nearest = kFar;
  std::optional<std::size_t> best_at, nearest_at;
  for (std::size_t i = 0; i < values->size(); ++i) {
    if (!std::isfinite(lats[i]) || !std::isfinite(lons[i])) continue;
    const double d = dist(i, lat, lon);
    if (d < nearest) nearest = d, nearest_at = i;
    if (std::isfinite((*values)[i]) && d < best) best = d, best_at = i;
  }
  if (!best_at) return base::fail("no finite grid point");
  // The grid's cell size at the nearest point, from its neighbours in the row
  // and the column: inside the grid every point is within one cell of a grid
  // point, so a point farther away than that lies beyond the grid's edge.
  double cell = 0.0;
  const std::size_t n = values->size(), at = *nearest_at;
  for (const std::ptrdiff_t step : {std::ptrdiff_t{1}, static_cast<std::ptrdiff_t>(columns)}) {
    for (const std::ptrdiff_t s : {step, -step}) {
      const auto j = static_cast<std::ptrdiff_t>(at) + s;
      if (step == 0 || j < 0 || static_cast<std::size_t>(j) >= n) continue;
      const auto nb = static_cast<std::size_t>(j);
      if (std::isfinite(lats[nb]) && std::isfinite(lons[nb]))
        cell = std::max(cell, dist(nb, lats[at], lons[at]));
    }
  }
  if (cell > 0.0 && nearest > cell * (1.0 + 1e-9))
    return base::fail(fmt::format("{},{} is outside the model grid", lat, lon));
  return (*values)[*best_at];
}

base::Result<std::vector<SoundingLevel>> assemble_sounding_levels(const std::vector<SoundingSample>& samples,
                                                                  std::optional<double> surface_hpa) {
  std::map<std::uint32_t, std::array<std::optional<double>, 4>> by_level;
  for (const auto& s : samples) by_level[s.level_hpa][static_cast<std::size_t>(s.variable)] = s.value;
  std::vector<SoundingLevel> out;
  for (auto it = by_level.rbegin(); it != by_level.rend(); ++it) {
    const auto& [level, v] = *it;
    if (!v[0] || !v[1] || !v[2] || !v[3]) continue;
    const double p = static_cast<double>(level);
    // A pressure level above the surface pressure is below the ground: the
    // model extrapolates it, and a surface parcel must start at the ground.
    if (surface_hpa && p > *surface_hpa) continue;
    out.push_back({p, *v[0] - 273.15, *v[1] - 273.15, *v[2], *v[3]});
  }
  if (out.size() < kMinLevels) return base::fail("sounding has too few complete levels");
  return out;
}

base::Result<ModelSounding> fetch_sounding_for_run(const base::HttpClient& client, double lon, double lat,
                                                   base::SysTime run, std::uint8_t forecast_hour) {
  const std::string grib_url = sounding_grib_url(run, forecast_hour);
  const auto idx = fetch_model_index_text(client, grib_url + ".idx");
  if (!idx) return base::fail(idx.error());
  const auto ranges = sounding_field_ranges(*idx);
  // The surface pressure rides along with the levels; without it every level
  // is kept, as the file gives it.
  const auto surface = find_idx_byte_range(*idx, "PRES", "surface");
  const std::size_t jobs = ranges.size() + (surface ? 1 : 0);
  const auto sample = [&](const IdxByteRange& r) -> std::optional<double> {
    try {
      const auto bytes = fetch_record_bytes(client, grib_url, r);
      if (!bytes) return std::nullopt;
      const auto v = sample_record_at(*bytes, lon, lat);
      return v ? std::optional(*v) : std::nullopt;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };
  auto values = run_bounded<std::optional<double>>(jobs, kDownloadsInFlight, [&](std::size_t i) {
    return i < ranges.size() ? sample({ranges[i].start, ranges[i].end}) : sample(*surface);
  });
  std::vector<SoundingSample> samples;
  for (std::size_t i = 0; i < ranges.size(); ++i)
    samples.push_back({ranges[i].variable, ranges[i].level_hpa, values[i]});
  std::optional<double> surface_hpa;
  if (surface && values.back()) surface_hpa = *values.back() / 100.0;  // Pa
  auto levels = assemble_sounding_levels(samples, surface_hpa);
  if (!levels) return base::fail(levels.error());
  return ModelSounding{std::move(*levels), lon, lat, run, forecast_hour};
}

std::vector<SoundingCandidate> sounding_candidates(base::SysTime now, std::uint8_t wanted_hour) {
  std::vector<SoundingCandidate> out;
  for (int back = 1; back <= 6; ++back) {
    const auto run = std::chrono::floor<std::chrono::hours>(now - std::chrono::hours(back));
    const auto hour = (run - std::chrono::floor<std::chrono::days>(run)).count();
    const std::uint8_t longest = hour % 6 == 0 ? 48 : 18;
    out.push_back(
        {std::chrono::time_point_cast<std::chrono::milliseconds>(run), std::min(wanted_hour, longest)});
  }
  return out;
}

base::Result<ModelSounding> fetch_model_sounding(const base::HttpClient& client, double lon, double lat,
                                                 std::uint8_t forecast_hour, const base::Clock& clock) {
  std::optional<std::string> last;
  for (const auto& c : sounding_candidates(clock.now(), forecast_hour)) {
    auto s = fetch_sounding_for_run(client, lon, lat, c.run, c.forecast_hour);
    if (s) return s;
    last = s.error();
  }
  return base::fail(last.value_or("no HRRR run found"));
}

base::Result<ModelSounding> fetch_model_sounding_analysis(const base::HttpClient& client, double lon,
                                                          double lat, const base::Clock& clock) {
  return fetch_model_sounding(client, lon, lat, 0, clock);
}

}  // namespace dezova
