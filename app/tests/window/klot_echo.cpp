/*
 * Finds a screen point over a strong radar echo by decoding a volume, walking its first sweep and
 * projecting gates through the given pane. It looks at every second row and every fourth gate, so
 * the answer is the strongest of those sampled. Of equal codes the first one met wins.
 */
#include "app/tests/window/klot_echo.hpp"

#include <cmath>
#include <memory>

#include "app/pane/pane_scan.hpp"
#include "dezova/analysis/sweep_sample.hpp"
#include "dezova/radar/decode_tasks.hpp"

namespace window_test {

// y grows southward, so a northern latitude gives a center_y below 0.5.
gustline::Pane klot_view(double lon, double lat, double zoom) {
  gustline::Pane p = gustline::new_pane("KLOT", 0.5, 0.5, zoom);
  p.center_x = (lon + 180.0) / 360.0;
  const double s = std::sin(lat * M_PI / 180.0);
  p.center_y = 0.5 - std::log((1 + s) / (1 - s)) / (4 * M_PI);
  return p;
}

std::optional<gustline::ScreenPoint> klot_strongest_echo(const std::string& bytes, const gustline::Pane& view,
                                                         const gustline::PaneRect& rect, float near_km,
                                                         float far_km, const std::array<float, 4>& box) {
  auto scan = dezova::archive_decode_job(radar_archive::Bytes(bytes.begin(), bytes.end()));
  if (!scan) return std::nullopt;
  gustline::PaneScan entry =
      gustline::make_pane_scan(std::make_shared<const radar_archive::RadarScan>(std::move(*scan)), "KLOT", 0);
  auto image = gustline::pane_sweep_image(entry, 0, 0, false, nullptr);
  if (!image || !*image) return std::nullopt;
  std::optional<gustline::ScreenPoint> echo;
  float best = 0;
  for (std::size_t row = 0; row < (*image)->az_bins; row += 2) {
    for (std::size_t gate = 0; gate < (*image)->gate_count; gate += 4) {
      const float km = (*image)->first_gate_km + (*image)->gate_interval_km * static_cast<float>(gate);
      if (km < near_km || km > far_km) continue;
      const std::uint8_t code = (*image)->code_at(row, gate);
      // Codes 0 and 1 are passed over, and a gate no stronger than the best is dropped before the
      // costlier trigonometry.
      if (code < 2 || code <= best) continue;
      // The half aims at the middle of the row: with 720 rows, row 0 points to 0.25 degrees and
      // row 2 to 1.25.
      const double az = (static_cast<double>(row) + 0.5) * 360.0 / static_cast<double>((*image)->az_bins);
      // The great-circle point at bearing `t` and arc `d` from the radar, all in radians.
      const double r = 6371.0088, d = km / r, p1 = (*image)->radar_lat * M_PI / 180, t = az * M_PI / 180;
      const double p2 = std::asin(std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(t));
      const double l2 = (*image)->radar_lon * M_PI / 180 +
                        std::atan2(std::sin(t) * std::sin(d) * std::cos(p1), std::cos(d) - std::sin(p1) * std::sin(p2));
      const auto p = gustline::project_to_screen(view, rect, l2 * 180 / M_PI, p2 * 180 / M_PI);
      if (p.x < box[0] || p.x > box[2] || p.y < box[1] || p.y > box[3]) continue;
      // The point is read back from the sweep, so a place that samples as no value is not
      // returned.
      if (!dezova::sample_sweep_image(**image, l2 * 180 / M_PI, p2 * 180 / M_PI)) continue;
      // Raised only after every check, so a stronger gate outside the box cannot hide a weaker one
      // inside.
      best = code;
      echo = p;
    }
  }
  return echo;
}

}  // namespace window_test
