#pragma once
// Latitude-longitude rasters of the digital polar Level III products the map
// draws like other gridded fields: digital vertically integrated liquid (134),
// enhanced echo tops (135) and hybrid hydrometeor classification (177).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.hpp"
#include "base/http.hpp"
#include "base/result.hpp"
#include "dezova/products/model_grid.hpp"
#include "nexrad-level3/product.hpp"

namespace dezova::level3 {

// Each fails with the fetch's error (host and cause, or the decoder's text),
// or "no radial data in <dir> for <site>". The grid is valid at the
// product's volume time (the clock's now only for a product naming none). Block.
base::Result<ModelGrid> fetch_level3_dvl(const base::HttpClient& client, std::string_view site,
                                         const base::Clock& clock = base::clock());
base::Result<ModelGrid> fetch_level3_eet(const base::HttpClient& client, std::string_view site,
                                         const base::Clock& clock = base::clock());
base::Result<ModelGrid> fetch_level3_hhc(const base::HttpClient& client, std::string_view site,
                                         const base::Clock& clock = base::clock());

// Data level to value, NaN where a level means no data.
using LevelTable = std::array<float, 256>;
LevelTable dvl_levels(const std::array<std::uint16_t, 16>& thresholds);
LevelTable eet_levels(const std::array<std::uint16_t, 16>& thresholds);
LevelTable hhc_levels();

// The product's 16-bit float: sign, five exponent bits, ten fraction bits.
float level3_half_float(std::uint16_t bits);

// Range bins of the products, in kilometres: 1 km for 134 and 135, a quarter
// kilometre for the dual-polarisation classification 177.
double level3_bin_km(std::uint16_t prod_code);
// No Level III product reaches further than this; a larger bin count is damage.
inline constexpr double kMaxRasterRangeKm = 460.0;

// Resamples the product's radials onto 0.01-degree cells around the radar.
// Absent when the product has no radial.
std::optional<ModelGrid> resample_level3_radials(const nexrad_level3::Level3Product& product,
                                                 const LevelTable& levels, double bin_km, GridTime built_at);

// "KTLX" -> "tlx", "TJUA" -> "tjua", "abc" -> "abc".
std::string raster_site(std::string_view site);

}  // namespace dezova::level3
