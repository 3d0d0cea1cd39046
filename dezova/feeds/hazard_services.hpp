#pragma once
// Base addresses of the hazard services beside those of feed.hpp: the damage
// assessment toolkit's feature service, the ArcGIS Online host of the
// interagency wildfire layers, and the FAA's flight-restriction service.
// Tests redirect them through the HTTP client's rewrite table.

#include <string_view>

namespace dezova::service {
inline constexpr std::string_view kDamageAssessment = "https://services.dat.noaa.gov";
inline constexpr std::string_view kArcgisOnline = "https://services9.arcgis.com";
inline constexpr std::string_view kFaaTfr = "https://tfr.faa.gov";
}  // namespace dezova::service
