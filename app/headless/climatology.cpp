// --headless-climatology [LON [LAT]]: the recorded tornadoes whose track
// starts or ends within 40 km of a point, by rating, the first five listed
// in file order.

#include <array>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "base/number_text.hpp"
#include "dezova/feeds/reports/tornado_database.hpp"
#include "dezova/feeds/reports/track_segments.hpp"

namespace gustline {
namespace {

constexpr std::size_t kClimatologyListed = 5;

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
    const dezova::TrackSearchPoint point(lat, lon);
    for (const auto& t : tracks) {
      if (!point.near(t)) continue;
      near.push_back(&t);
      ++by_rating[t.mag >= 0 && t.mag <= 5 ? static_cast<std::size_t>(t.mag) : 6];
    }
    report("Within 25 mi of {},{}: {} tornadoes", base::fixed_number(lat, 3), base::fixed_number(lon, 3),
           near.size());
    report("  EF0:{} EF1:{} EF2:{} EF3:{} EF4:{} EF5:{} Unk:{}", by_rating[0], by_rating[1], by_rating[2],
           by_rating[3], by_rating[4], by_rating[5], by_rating[6]);
    for (std::size_t i = 0; i < near.size() && i < kClimatologyListed; ++i)
      report("  {} {} @ {},{}", near[i]->year, rating_label(near[i]->mag),
             base::fixed_number(near[i]->slat, 2), base::fixed_number(near[i]->slon, 2));
    return {};
  });
}

}  // namespace gustline
