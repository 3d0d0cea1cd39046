/*
 * Computes what the palette's commands need: the next basemap, the tilts worth offering, links to
 * a pane's view, glossary words and a storm's closest approach to a point. A pane's centre is a
 * pair of Web Mercator fractions, which palette_lon_of and palette_lat_of turn into degrees for
 * both link builders. next_usable_basemap walks a table built at compile time and asks the
 * settings which kinds can be shown. The functions only read the app, pane or settings they are
 * given.
 */
#include "app/actions/palette_actions.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <fmt/core.h>

#include "app/alerts/cell_tracking.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/state/app.hpp"
#include "app/tasks/archive_tasks.hpp"
#include "base/number_text.hpp"
#include "dezova/features/earth_distance.hpp"

namespace gustline {
namespace {

// The cycle of `CycleBasemap`: the plain kinds, then the GOES, Mapbox and
// MapTiler families each in declaration order.
constexpr std::array<BasemapKind, kBasemapKindCount> kPaletteBasemapCycle = [] {
  using B = BasemapKind;
  // A new kind must be listed in `plain` or fall inside one of the family ranges below. One entry
  // too many fails the build; one too few leaves a zero-valued kind at the end.
  std::array<B, kBasemapKindCount> out{};
  const B plain[] = {B::dark,
                     B::light,
                     B::satellite,
                     B::none,
                     B::osm,
                     B::opentopo,
                     B::carto_positron,
                     B::carto_dark,
                     B::carto_voyager,
                     B::esri_imagery,
                     B::esri_streets,
                     B::esri_topo,
                     B::usgs_topo,
                     B::usgs_imagery_topo,
                     B::osm_hot,
                     B::cyclosm,
                     B::liberty,
                     B::bright,
                     B::positron,
                     B::midnight,
                     B::hybrid_satellite,
                     B::esri_dark_gray,
                     B::esri_light_gray,
                     B::esri_natgeo,
                     B::esri_ocean,
                     B::automatic,
                     B::custom};
  std::size_t n = 0;
  for (B b : plain) out[n++] = b;
  // These loops count through the enum's values, so each family must be declared side by side,
  // with the two kinds named here at its ends.
  for (auto i = std::uint8_t(B::goes_east); i <= std::uint8_t(B::goes_west_fire); ++i) out[n++] = B(i);
  for (auto i = std::uint8_t(B::mapbox_streets); i <= std::uint8_t(B::mapbox_nav_night); ++i) out[n++] = B(i);
  for (auto i = std::uint8_t(B::maptiler_streets); i <= std::uint8_t(B::maptiler_dataviz_dark); ++i)
    out[n++] = B(i);
  return out;
}();

bool palette_basemap_usable(BasemapKind kind, const Settings& s) {
  if (is_mapbox_kind(kind)) return !s.mapbox_key.empty();
  if (is_maptiler_kind(kind)) return !s.maptiler_key.empty();
  if (kind == BasemapKind::custom) return custom_tile_template_usable(s.custom_tile_url);
  return true;
}


// 0.5 is longitude 0 and 0.25 is -90.
double palette_lon_of(const Pane& p) {
  return p.center_x * 360.0 - 180.0;
}
// The inverse Mercator formula: 0.5 is the equator, 0.25 about 66.5 north, and 0 the map's upper
// edge near 85.05.
double palette_lat_of(const Pane& p) {
  return std::atan(std::sinh(std::numbers::pi * (1.0 - 2.0 * p.center_y))) * 180.0 / std::numbers::pi;
}

constexpr std::array<std::string_view, 15> kPaletteGlossaryTitles = {
    "Hook echo \u2014 the low-level reflectivity signature of a tornadic supercell",
    "TDS \u2014 tornado debris signature",
    "TBSS \u2014 three-body scatter spike (hail spike)",
    "ZDR column",
    "Bright band",
    "BWER \u2014 bounded weak echo region",
    "Bow echo",
    "MARC \u2014 mid-altitude radial convergence",
    "Velocity couplet",
    "Outflow boundary",
    "VIL \u2014 vertically integrated liquid",
    "MESO and TVS badges",
    "SRM \u2014 storm-relative velocity",
    "Dual-pol moments",
    "Hail spike vs hail core",
};

}  // namespace

bool custom_tile_template_usable(std::string_view url) {
  return url.size() >= 8 && url.starts_with("https://") && url.find("{z}") != std::string_view::npos &&
         url.find("{x}") != std::string_view::npos && url.find("{y}") != std::string_view::npos;
}

BasemapKind next_usable_basemap(BasemapKind current, const Settings& settings) {
  const auto* at = std::find(kPaletteBasemapCycle.begin(), kPaletteBasemapCycle.end(), current);
  // A kind outside the cycle counts as entry 0, so the search starts at entry 1.
  std::size_t i = at == kPaletteBasemapCycle.end() ? 0 : std::size_t(at - kPaletteBasemapCycle.begin());
  // One full lap: the last entry tried is the starting one. From the last MapTiler kind it wraps
  // round to `dark`.
  for (std::size_t step = 0; step < kPaletteBasemapCycle.size(); ++step) {
    i = (i + 1) % kPaletteBasemapCycle.size();
    if (palette_basemap_usable(kPaletteBasemapCycle[i], settings)) return kPaletteBasemapCycle[i];
  }
  return current;
}

// Each angle is compared with all those chosen, not just the last, so a repeated low sweep is
// skipped: 0.5, 0.9, 0.5, 1.3 gives 0, 1, 3.
std::vector<std::uint64_t> distinct_tilts(std::span<const float> angles) {
  std::vector<std::uint64_t> chosen;
  for (std::size_t i = 0; i < angles.size() && chosen.size() < 4; ++i) {
    const bool near = std::any_of(chosen.begin(), chosen.end(),
                                  [&](std::uint64_t c) { return std::fabs(angles[c] - angles[i]) < 0.1f; });
    if (!near) chosen.push_back(i);
  }
  return chosen;
}


std::string outside_map_address(const App& app) {
  const Pane& p = app.panes.at(app.active_pane);
  const double lat = palette_lat_of(p), lon = palette_lon_of(p);
  // A NaN would pass through clamp and make the cast to int below undefined, so a non-finite zoom
  // becomes 3.
  const double z = std::isfinite(p.zoom) ? std::clamp(std::round(p.zoom), 3.0, 18.0) : 3.0;
  // First match wins: the wind overlay, CAPE in any pane, then the active pane's GOES basemap,
  // then its radar if a scan is loaded. Otherwise the layer stays wind.
  std::string_view layer = "wind";
  if (!overlay_on(app.overlays, OverlayKind::Wind)) {
    const bool cape = std::any_of(app.panes.begin(), app.panes.end(),
                                  [](const Pane& q) { return q.fields_on.contains(GridOverlayKind::Cape); });
    if (cape)
      layer = "cape";
    else if (basemap_key(p.basemap).starts_with("goes"))
      layer = "satellite";
    else if (p.radar_on)
      layer = p.scan ? "radar" : "wind";
  }
  return fmt::format("{}?{},{},{},{}", kOutsideMapBase, layer, base::fixed_number(lat, 3),
                     base::fixed_number(lon, 3), int(z));
}

// Longitude comes before latitude here, the reverse of outside_map_address. Reflectivity, tilt 0
// and a threshold that is off or unset are left out, so the later parts have no fixed position.
std::string view_link(const Pane& p) {
  std::string link = fmt::format("gustline://goto/{},{},{},{}", p.site.value_or(""),
                                 base::fixed_number(palette_lon_of(p), 4),
                                 base::fixed_number(palette_lat_of(p), 4), base::fixed_number(p.zoom, 1));
  // The cursor may stand on a pending slot past the loaded frames.
  if (!p.live && p.frame_cursor < p.frame_keys.size()) {
    // A key that does not parse leaves the time out.
    if (auto t = parse_compact_timestamp(p.frame_keys[p.frame_cursor])) {
      auto text = base::format_rfc3339_precise(*t);
      if (text.ends_with('Z')) text.replace(text.size() - 1, 1, "+00:00");
      link += "," + text;
    }
  }
  const std::size_t m = dezova::moment_index(p.product);
  if (p.product != dezova::Moment::Reflectivity) link += fmt::format(",{}", dezova::moment_label(p.product));
  if (p.tilt != 0) link += fmt::format(",{}", p.tilt);
  if (p.threshold_on[m] && p.thresholds[m]) link += ",thr:" + base::plain_number(*p.thresholds[m]);
  return link;
}

std::span<const std::string_view> glossary_titles() {
  return kPaletteGlossaryTitles;
}

std::string glossary_search_word(std::uint64_t n) {
  if (n >= kPaletteGlossaryTitles.size()) return {};
  const std::string_view title = kPaletteGlossaryTitles[n];
  // Cuts at the first space or dash, so "Hook echo" gives "Hook"; with neither, npos keeps the
  // whole title.
  const auto end = std::min(title.find(' '), title.find("\u2014"));
  return std::string(title.substr(0, end));
}

// Tries each whole minute up to 120 instead of solving for the minimum. At 60 kt the storm moves
// 1.852 km a step, so the result is only that fine.
ClosestPass closest_pass(double storm_lat, double storm_lon, double heading_deg, double speed_kt,
                         double point_lat, double point_lon) {
  ClosestPass best{dezova::great_circle_km(storm_lon, storm_lat, point_lon, point_lat), 0};
  // Written as a negation so that a NaN speed also returns the present distance at minute 0.
  if (!(speed_kt > 1.0)) return best;
  for (int m = 1; m <= 120; ++m) {
    const auto at = destination_point(storm_lon, storm_lat, heading_deg, speed_kt * 1.852 / 60.0 * m);
    const double d = dezova::great_circle_km(at[0], at[1], point_lon, point_lat);
    // Strictly less, so ties keep the earlier minute and a storm moving away stays at minute 0.
    if (d < best.km) best = {d, m};
  }
  return best;
}


}  // namespace gustline
