#pragma once
// Commands of the catalogue, key bindings, toolbar and menus as values
// (PaletteAction, in the settings' records) and the one function that carries
// them out on the record during the frame, with the small helpers they share.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/actions/action_host.hpp"
#include "app/settings/records.hpp"
#include "app/settings/settings.hpp"
#include "app/tiles/basemap.hpp"

namespace gustline {

struct AppMapState;
struct Pane;

// Up to four tilt indices whose angles lie 0.1 degree or more from every one
// chosen before, in tilt order.
std::vector<std::uint64_t> distinct_tilts(std::span<const float> angles);

// The basemap after `current` in the cycle that the settings can show.
BasemapKind next_usable_basemap(BasemapKind current, const Settings& settings);
// "https://" with {z}, {x} and {y}.
bool custom_tile_template_usable(std::string_view url);

// The outside web map's address for the active pane's view.
std::string outside_map_address(const AppMapState& app);
inline constexpr std::string_view kOutsideMapBase = "https://www.windy.com/";

// "gustline://goto/site,lon,lat,zoom[,time][,moment][,tilt][,thr:v]".
std::string view_link(const Pane& pane);

// The glossary's fifteen term titles, in order (an entry's index is its term).
std::span<const std::string_view> glossary_titles();
// The help hub's search word for glossary entry n; empty past the glossary.
std::string glossary_search_word(std::uint64_t n);

// The smallest distance (km) a storm moving toward `heading_deg` at
// `speed_kt` passes a point within two hours, and its minute (0: now).
struct ClosestPass {
  double km = 0;
  int minute = 0;
};
ClosestPass closest_pass(double storm_lat, double storm_lon, double heading_deg, double speed_kt,
                         double point_lat, double point_lon);

}  // namespace gustline
