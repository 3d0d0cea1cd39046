#pragma once
// The VAD wind profile of a radar site: the wind at each altitude of the
// product's table, from the ground up.

#include <string_view>
#include <vector>

#include "base/http.hpp"
#include "base/result.hpp"

namespace dezova::level3 {

struct VwpLevel {
  float alt_kft = 0;  // thousands of feet
  float u = 0;        // m/s
  float v = 0;        // m/s
  float dir = 0;      // degrees
  float spd = 0;      // knots
  float rms = 0;      // knots; NaN when the column gives none

  bool operator==(const VwpLevel&) const = default;
};

// The product's rows; the fetch's error when it cannot be had. Blocks.
base::Result<std::vector<VwpLevel>> load_level3_vwp(const base::HttpClient& client, std::string_view site);
// Empty when the product cannot be fetched or holds no usable row. Blocks.
std::vector<VwpLevel> fetch_level3_vwp(const base::HttpClient& client, std::string_view site);

// The rows of the product's whole text, sorted by altitude, one per 0.01 kft.
std::vector<VwpLevel> read_vwp_levels(std::string_view text);

}  // namespace dezova::level3
