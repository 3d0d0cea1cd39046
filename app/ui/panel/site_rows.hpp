#pragma once
// The rows of the site chooser: every radar of the WSR-88D, TDWR and DWD
// tables that passes the typed filter, with its network, its great-circle
// distance from a reference point and whether it is a favourite, ordered by
// the chosen column.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dezova/features/radar_sites.hpp"

namespace gustline {

struct PanelSiteRow {
  std::string id, name, region;
  std::string_view network;  // "WSR-88D", "TDWR", "DWD"
  float distance_km = 0;
  bool favourite = false;
  friend bool operator==(const PanelSiteRow&, const PanelSiteRow&) = default;
};

// An empty filter passes every site; otherwise the identifier, name or
// region (ASCII upper-cased) must contain the filter (already upper-cased).
bool site_matches_filter(std::string_view filter, const dezova::RadarSite& site);

// Sort keys, as the chooser stores them: identifier, name, region, distance.
enum class PanelSiteSortKey : std::uint8_t { Id = 0, Name = 1, Region = 2, Distance = 3 };

// The rows of the three tables in table order, then sorted (stable) by
// `key`, reversed when `reverse` is set.
std::vector<PanelSiteRow> site_rows(std::string_view filter, double ref_lon, double ref_lat,
                               std::span<const std::string> favourites, std::uint8_t sort_key, bool reverse);

}  // namespace gustline
