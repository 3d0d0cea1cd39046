/*
 * Works out what a point click asks for, from coordinates, a volume name and times alone. The
 * station search and the cell key are plain arithmetic on the click; the launch time comes from
 * digits parsed out of the volume name, with the caller's clock as the fallback. Nothing here
 * keeps state between calls.
 */
#include "app/pane/point_queries.hpp"

#include <date/date.h>

#include <cmath>
#include <limits>

namespace gustline {

namespace {

constexpr double kQueryRad = 0.017453292519943295;
constexpr double kQueryKmPerDegree = 111.32;
constexpr double kQueryMaxStationKm = 800;

// Rounds to twentieths of a degree: 35.22 gives 704.4 and so 704, and -97.44 gives -1948.8 and so
// -1949. The range is checked before the cast because converting an out-of-range double to an
// integer is undefined.
std::int32_t query_cell(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v * 20);  // halves away from zero
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

std::optional<base::SysTime> query_volume_time(std::string_view name) {
  // SSSSYYYYMMDD_HHMMSS...: read digit by digit (the stream parser costs a
  // locale and a copy per name, and warns falsely in release builds).
  if (name.size() < 19 || name[12] != '_') return std::nullopt;
  const auto number = [&](std::size_t at, std::size_t digits) -> std::optional<int> {
    int v = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
      if (name[i] < '0' || name[i] > '9') return std::nullopt;
      v = v * 10 + (name[i] - '0');
    }
    return v;
  };
  const auto y = number(4, 4), mo = number(8, 2), d = number(10, 2);
  const auto h = number(13, 2), mi = number(15, 2), se = number(17, 2);
  // Second 60 passes and rolls over into the next minute, since the parts are added as durations.
  // The day of the month is left to day.ok(), which knows month lengths and leap years.
  if (!y || !mo || !d || !h || !mi || !se || *h > 23 || *mi > 59 || *se > 60) return std::nullopt;
  const date::year_month_day day{date::year{*y}, date::month{static_cast<unsigned>(*mo)},
                                 date::day{static_cast<unsigned>(*d)}};
  if (!day.ok()) return std::nullopt;
  const auto t = date::sys_days{day} + std::chrono::hours{*h} + std::chrono::minutes{*mi} + std::chrono::seconds{*se};
  return std::chrono::time_point_cast<base::SysTime::duration>(t);
}

}  // namespace

std::optional<NearestUpperAir> nearest_upper_air_station(double lat, double lon) {
  const auto& stations = upper_air_stations();
  // Degrees of longitude shrink with the cosine of the latitude; at 60° a difference of 2° counts
  // as 1°. The floor keeps longitude from dropping out altogether at the poles.
  const double scale = std::max(std::abs(std::cos(lat * kQueryRad)), 0.01);
  std::optional<NearestUpperAir> best;
  double best_d2 = 0;
  for (std::size_t i = 0; i < stations.size(); ++i) {
    const double dlat = stations[i].latitude - lat, dlon = (stations[i].longitude - lon) * scale;
    const double d2 = dlat * dlat + dlon * dlon;
    if (!best || d2 < best_d2) {
      best = NearestUpperAir{i, std::sqrt(d2) * kQueryKmPerDegree};
      best_d2 = d2;
    }
  }
  // Written as a negated comparison so that NaN fails too: with a NaN click the first row is taken
  // with a NaN distance, no later row compares smaller, and the result is none.
  if (!best || !(best->km <= kQueryMaxStationKm)) return std::nullopt;
  return best;
}

base::SysTime sounding_launch_time(std::string_view volume_name, base::SysTime now) {
  return synoptic_time(query_volume_time(volume_name).value_or(now));
}

std::string observed_sounding_label(const UpperAirStation& station, base::SysTime launch) {
  return std::string(station.number) + " (" + std::string(station.name) + ") " +
         date::format("%d %b %HZ", std::chrono::floor<std::chrono::seconds>(launch));
}

std::pair<std::int32_t, std::int32_t> forecast_cell_key(double lat, double lon) {
  return {query_cell(lat), query_cell(lon)};
}

bool point_answer_fresh(std::chrono::steady_clock::time_point arrived, std::chrono::steady_clock::time_point now) {
  if (now < arrived) return true;
  return now - arrived < std::chrono::seconds(900);
}

}  // namespace gustline
