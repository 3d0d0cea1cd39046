#include "app/ui/point_windows/point_windows_view.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "app/pane/point_queries.hpp"
#include "dezova/analysis/sweep_sample.hpp"

namespace gustline {

std::string nowcast_key_of(std::string_view volume, double lon, double lat, const CellMotion& m) {
  return fmt::format("{}|{:.4f},{:.4f}|{},{}", volume, lon, lat, m.direction_deg, m.speed_kt);
}

std::optional<std::vector<NowcastSample>> sample_nowcast(const dezova::SweepImage& image, double lon, double lat,
                                                         const CellMotion& m) {
  if (!(m.speed_kt > 1.0f)) return std::nullopt;
  double heading = std::fmod(static_cast<double>(m.direction_deg) + 180.0, 360.0);
  if (heading < 0) heading += 360.0;
  std::vector<NowcastSample> out;
  out.reserve(61);
  for (int minute = 0; minute <= 60; ++minute) {
    const double km = static_cast<double>(m.speed_kt) * 1.852 * minute / 60.0;
    const auto at = minute == 0 ? std::array<double, 2>{lon, lat} : destination_point(lon, lat, heading, km);
    const auto sample = dezova::sample_sweep_image(image, at[0], at[1]);
    if (!sample)
      out.emplace_back(std::nullopt);
    else if (!sample->value || sample->range_folded)
      out.emplace_back(-std::numeric_limits<float>::infinity());
    else
      out.emplace_back(*sample->value);
  }
  return out;
}

}  // namespace gustline
