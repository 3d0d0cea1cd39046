/*
 * Builds the strokes of a wind barb from a speed, and turns degree and minute texts into signed
 * decimal degrees. The two functions share no state.
 */
#include "dezova/feeds/observations/wind_barb.hpp"

#include <cmath>

#include "base/number_text.hpp"
#include "base/numeric.hpp"

namespace dezova {

std::vector<BarbSegment> wind_barb_segments(float v) {
  std::vector<BarbSegment> out;
  if (v < 2.5f) return out;  // NaN compares false and goes on to the staff alone
  out.push_back({0, 0, 0, 1});
  // The order of the arguments matters: std::min returns the first when the comparison is false,
  // so NaN stays NaN.
  const float speed = std::min(v, kMostBarbKnots);
  const int n = base::sat_cast<int>(std::round(speed / 5.0f) * 5.0f);
  // 67 rounds to 65, which is one pennant, one full barb and one half; 68 rounds to 70, one
  // pennant and two full barbs.
  const int pennants = n / 50, barbs = n % 50 / 10, halves = n % 50 % 10 / 5;
  float y = 1.0f;
  for (int i = 0; i < pennants; ++i) {
    out.push_back({0, y, -0.45f, y});
    out.push_back({-0.45f, y, 0, y - 0.16f});
    // A pennant takes 0.16 of the staff, so this step leaves a gap of 0.048.
    y -= 0.208f;
  }
  for (int i = 0; i < barbs; ++i) {
    out.push_back({0, y, -0.45f, y + 0.08f});
    y -= 0.16f;
  }
  for (int i = 0; i < halves; ++i) {
    out.push_back({0, y, -0.225f, y + 0.04f});
    y -= 0.16f;
  }
  return out;
}

std::optional<double> parse_deg_min_hemisphere(std::string_view t) {
  if (t.empty()) return std::nullopt;
  // The hemisphere is the last whole character: step back over continuation bytes.
  std::size_t last = t.size() - 1;
  while (last > 0 && (static_cast<unsigned char>(t[last]) & 0xC0) == 0x80) --last;
  const std::string_view hemisphere = t.substr(last), number = t.substr(0, last);
  if (number.size() < 2) return std::nullopt;
  const std::string_view degrees = number.substr(0, number.size() - 2),
                         minutes = number.substr(number.size() - 2);
  if (degrees.empty()) return std::nullopt;
  // Minutes that begin with a continuation byte mean the two-byte cut went through a character.
  if ((static_cast<unsigned char>(minutes[0]) & 0xC0) == 0x80) return std::nullopt;
  const auto d = base::parse_f64(degrees), m = base::parse_f64(minutes);
  if (!d || !m) return std::nullopt;
  const double value = *d + *m / 60.0;
  return hemisphere == "S" || hemisphere == "W" ? -value : value;
}

}  // namespace dezova
