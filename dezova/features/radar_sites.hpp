#pragma once
// The three fixed radar site tables (WSR-88D, TDWR, German weather service),
// compiled in, and the lookups over them.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dezova {

struct RadarSite {
  std::string_view id;     // four ASCII capitals
  std::string_view name;   // UTF-8
  std::string_view state;  // two letters: US state or territory, or German state
  float lat = 0;           // degrees north
  float lon = 0;           // degrees east
  int elevation = 0;       // ground elevation, whole metres
};

// Tables in their fixed order. The WSR-88D table lists four Alaska radars
// under both their K and P identifiers, and KCCX twice.
std::span<const RadarSite> nexrad_sites();
std::span<const RadarSite> tdwr_sites();
std::span<const RadarSite> dwd_sites();

// WSR-88D first (identifier put in capitals), then TDWR and DWD (ASCII case
// ignored); the first matching row in table order.
const RadarSite* find_radar_site(std::string_view id);

// False for TDWR and DWD identifiers (ASCII case ignored), true for every
// other text, unknown ones included.
bool is_not_tdwr_or_dwd_site(std::string_view id);

struct ViewBox {
  double west = 0, east = 0, south = 0, north = 0;
};

// WSR-88D sites whose coverage box (4.15 degrees of latitude, widened in
// longitude toward the poles) overlaps the view, as (squared-degree distance
// key from the view centre, identifier), nearest first; equal keys keep table order.
std::vector<std::pair<double, std::string>> sites_covering_view(const ViewBox& view, double centre_lon,
                                                                double centre_lat);

}  // namespace dezova
