// --headless-climatology [LON [LAT]]: the recorded tornadoes whose track
// starts or ends within 40 km of a point, by rating, the first five listed
// in file order.

#include <array>
#include <cmath>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "base/number_text.hpp"
#include "dezova/feeds/reports/tornado_database.hpp"

namespace gustline {
namespace {

constexpr double kRadiusKm = 40.0;
constexpr std::size_t kListed = 5;

// Great-circle distance on the 12742 km sphere; NaN for a coordinate that is not a number.
double haversine_km(double lat, double lon, double plat, double plon) {
  constexpr double kRad = 0.017453292519943295;
  const double dlat = (lat - plat) * kRad, dlon = (lon - plon) * kRad;
  const double a = std::pow(std::sin(dlat / 2), 2) +
                   std::cos(lat * kRad) * std::cos(plat * kRad) * std::pow(std::sin(dlon / 2), 2);
  return 12742.0 * std::asin(std::sqrt(a));
}

bool near_point(const dezova::TornadoTrack& t, double lat, double lon) {
  return haversine_km(t.slat, t.slon, lat, lon) <= kRadiusKm ||
         haversine_km(t.elat, t.elon, lat, lon) <= kRadiusKm;
}

std::string rating_label(std::int8_t mag) {
  return mag >= 0 && mag <= 5 ? fmt::format("EF{}", mag) : "EF?";
}

}  // namespace

base::Status run_headless_climatology(double lon, double lat) {
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    const auto body = dezova::download_tornado_database(frame.client());
    if (!body) return base::fail(body.error());
    const auto tracks = dezova::parse_spc_tornado_csv(*body);
    report("Loaded {} tornado tracks (1950\u20132022)", tracks.size());
    std::vector<const dezova::TornadoTrack*> near;
    std::array<std::size_t, 7> by_rating{};
    for (const auto& t : tracks) {
      if (!near_point(t, lat, lon)) continue;
      near.push_back(&t);
      ++by_rating[t.mag >= 0 && t.mag <= 5 ? static_cast<std::size_t>(t.mag) : 6];
    }
    report("Within 25 mi of {},{}: {} tornadoes", base::fixed_number(lat, 3), base::fixed_number(lon, 3),
           near.size());
    report("  EF0:{} EF1:{} EF2:{} EF3:{} EF4:{} EF5:{} Unk:{}", by_rating[0], by_rating[1], by_rating[2],
           by_rating[3], by_rating[4], by_rating[5], by_rating[6]);
    for (std::size_t i = 0; i < near.size() && i < kListed; ++i)
      report("  {} {} @ {},{}", near[i]->year, rating_label(near[i]->mag),
             base::fixed_number(near[i]->slat, 2), base::fixed_number(near[i]->slon, 2));
    return {};
  });
}

}  // namespace gustline
