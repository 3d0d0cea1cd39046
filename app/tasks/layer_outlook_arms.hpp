#pragma once
// The convective outlook and mesoscale discussion fetches of the layer
// dispatcher, in a unit of their own: the outlook feed's colour type and the
// aviation feed's share a name, so their headers cannot meet in one unit.

#include <cstdint>
#include <vector>

#include "base/http.hpp"
#include "base/result.hpp"
#include "dezova/features/geo_feature.hpp"

namespace gustline::layer_arms {

// The category byte (0 categorical, 1 tornado, 2 wind, 3 hail) checked first.
base::Result<std::vector<dezova::GeoFeature>> spc_outlook(const base::HttpClient& client, std::uint8_t day,
                                                          std::uint8_t category);
base::Result<std::vector<dezova::GeoFeature>> mesoscale_discussions(const base::HttpClient& client);

}  // namespace gustline::layer_arms
