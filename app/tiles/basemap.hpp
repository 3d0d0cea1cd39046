#pragma once
// The closed list of basemaps a pane can show, the key each is saved under,
// the highest tile zoom it is fetched at, and the download URL of one raster
// tile of it. Tiles are Web-Mercator tiles: zoom z, column x, row y (row 0 at
// the north).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace gustline {

// The task name under which the basemap's failures reach the user (one
// toast, "Basemap unavailable — …"), so a black map is never unexplained.
inline constexpr std::string_view kBasemapTaskName = "Basemap";

// Declaration order is the ordinal; it never changes.
enum class BasemapKind : std::uint8_t {
  dark,
  light,
  satellite,
  none,
  goes_east,
  goes_west,
  goes_east_ir,
  goes_west_ir,
  goes_east_airmass,
  goes_west_airmass,
  goes_east_dust,
  goes_west_dust,
  goes_east_fire,
  goes_west_fire,
  mapbox_streets,
  mapbox_satellite,
  mapbox_satellite_streets,
  mapbox_outdoors,
  mapbox_dark,
  mapbox_light,
  mapbox_nav_day,
  mapbox_nav_night,
  maptiler_streets,
  maptiler_satellite,
  maptiler_outdoor,
  maptiler_topo,
  maptiler_basic,
  maptiler_dataviz_dark,
  osm,
  opentopo,
  carto_positron,
  carto_dark,
  carto_voyager,
  esri_imagery,
  esri_streets,
  esri_topo,
  usgs_topo,
  usgs_imagery_topo,
  osm_hot,
  cyclosm,
  liberty,
  bright,
  positron,
  midnight,
  esri_dark_gray,
  esri_light_gray,
  esri_natgeo,
  esri_ocean,
  hybrid_satellite,
  automatic,  // "auto": resolved by the map pane, no tiles of its own
  custom,
};

inline constexpr std::size_t kBasemapKindCount = 51;

// Every kind in declaration order.
std::span<const BasemapKind> all_basemap_kinds();

// The settings key ("dark", "goes-east-ir", "auto", ...).
std::string_view basemap_key(BasemapKind kind);

// Exact, case-sensitive match of the whole text; anything else is `none`.
BasemapKind basemap_kind_from_key(std::string_view key);

// The label shown for the kind ("USGS Imagery", "Custom (XYZ URL)", ...).
std::string_view basemap_label(BasemapKind kind);

// "auto" follows the UI's look: dark or light. Every reader of a pane's
// basemap (its drawing, its labels, the offline pack) resolves it so.
BasemapKind resolve_basemap(BasemapKind kind, bool dark_ui);

// The numbering decoded raster tiles carry.
std::uint8_t basemap_source_index(BasemapKind kind);

// Tile zooms above this cannot be addressed: the per-axis tile count is a
// 32-bit power of two.
inline constexpr std::uint8_t kMaxTileZoom = 31;

// Highest tile zoom fetched for the kind; for "custom" the setting
// `custom_tile_max_z`, lowered to kMaxTileZoom.
std::uint8_t basemap_max_zoom(BasemapKind kind, std::uint8_t custom_max_zoom);

bool is_vector_style(BasemapKind kind);  // drawn from vector tiles (hybrid over imagery)
bool is_goes_kind(BasemapKind kind);
bool is_mapbox_kind(BasemapKind kind);
bool is_maptiler_kind(BasemapKind kind);
bool is_carto_kind(BasemapKind kind);

// Full URL of one raster tile, or nothing when the kind has no raster tiles
// (vector styles, "none", "auto"), a Mapbox or MapTiler kind lacks its key, or
// the custom template is unusable. `x` and `y` are already wrapped.
std::optional<std::string> tile_url_for(BasemapKind kind, std::uint8_t z, std::uint32_t x, std::uint32_t y,
                                        bool high_dpi, std::string_view mapbox_token,
                                        std::string_view maptiler_key, std::string_view custom_template);

// The host of every tile service ("https://name"), for tests that must send
// each one to a loopback server.
std::span<const std::string_view> tile_service_hosts();

// A tile URL fit for the log: the query (where Mapbox and MapTiler carry the
// user's key) is cut off.
std::string_view loggable_tile_url(std::string_view url);

}  // namespace gustline
