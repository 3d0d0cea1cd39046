/*
 * Maps each basemap kind to its key, label, zoom limit and source index, and builds the URL of a
 * single tile for it. The kind's ordinal selects a row in the constant tables, and that row's
 * service then decides the host and the way the URL is put together. Lookups into the main table
 * by kind go through one bounds-checked helper, so an out-of-range kind behaves like "none"
 * instead of reading past the end. Vector styles, "none" and "auto" have no tile URL here, with
 * the hybrid style's raster layer as the exception. Apart from the custom template and the access
 * keys, which callers pass in, the data is constant.
 */
#include "app/tiles/basemap.hpp"
#include "app/tiles/gibs.hpp"

#include <array>

#include <fmt/core.h>

#include "app/tasks/url_template.hpp"

namespace gustline {
namespace {

// Selects both the host and the URL-building branch in tile_url_for. The two Esri values differ in
// host only and share the same branch.
enum class Service : std::uint8_t {
  none,  // vector styles, "none", "auto"
  usgs,
  gibs,
  mapbox,
  maptiler,
  osm,
  osm_france,
  opentopo,
  carto,
  esri_online,  // World_Imagery, World_Street_Map, World_Topo_Map
  esri_canvas,  // Canvas, NatGeo and Ocean maps
  custom,
};

// One host per service, written only here.
std::string_view service_host(Service s) {
  // There is no default label, so a compiler with switch warnings on can point out a newly added
  // service that has no host yet.
  switch (s) {
    case Service::usgs:
      return "https://basemap.nationalmap.gov";
    case Service::gibs:
      return "https://gibs.earthdata.nasa.gov";
    case Service::mapbox:
      return "https://api.mapbox.com";
    case Service::maptiler:
      return "https://api.maptiler.com";
    case Service::osm:
      return "https://tile.openstreetmap.org";
    case Service::osm_france:
      return "https://a.tile.openstreetmap.fr";
    case Service::opentopo:
      return "https://a.tile.opentopomap.org";
    case Service::carto:
      return "https://a.basemaps.cartocdn.com";
    case Service::esri_online:
      return "https://server.arcgisonline.com";
    case Service::esri_canvas:
      return "https://services.arcgisonline.com";
    case Service::none:
    case Service::custom:
      break;
  }
  // An empty host is the normal answer for none and custom: the first has no tiles, and a custom
  // template carries its own host.
  return {};
}

// The services that have a fixed host, which tile_service_hosts turns into its list. A new hosted
// service must be added here as well as in service_host, and the array size raised with it.
constexpr std::array<Service, 10> kHostedServices = {
    Service::usgs,       Service::gibs,     Service::mapbox, Service::maptiler,    Service::osm,
    Service::osm_france, Service::opentopo, Service::carto,  Service::esri_online, Service::esri_canvas,
};

struct Info {
  std::string_view key;
  // Separate from the row's ordinal, so the two must not be swapped: "osm" is row 28 but has
  // source index 4, while "goes-east" is row 4 with source index 27. No two rows share a value.
  std::uint8_t source_index;
  // The custom row holds 0 as a filler, because basemap_max_zoom answers for that kind before it
  // reads the table.
  std::uint8_t max_zoom;
  Service service;
  // Fixed sources: the path template ({z} {x} {y}, CARTO's {r}). GIBS: the
  // layer. Mapbox: the style. MapTiler: the map.
  std::string_view path;
  std::string_view ext = {};  // MapTiler file extension
  // Goes into the tile-matrix set name in the URL. In the GIBS rows it equals max_zoom.
  std::uint8_t level = 0;     // GIBS tile-matrix level
};

// Shared by "esri-imagery" and "hybrid-satellite", so both request the same tiles. The row {y}
// comes before the column {x}, the reverse of the OSM-style paths.
constexpr std::string_view kEsriWorld = "/ArcGIS/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}";

// Indexed by ordinal.
constexpr std::array<Info, kBasemapKindCount> kTable{{
    {"dark", 0, 20, Service::none, {}},
    {"light", 1, 20, Service::none, {}},
    {"satellite", 2, 16, Service::usgs, "/arcgis/rest/services/USGSImageryOnly/MapServer/tile/{z}/{y}/{x}"},
    {"none", 3, 20, Service::none, {}},
    {"goes-east", 27, 7, Service::gibs, "GOES-East_ABI_GeoColor", {}, 7},
    {"goes-west", 28, 7, Service::gibs, "GOES-West_ABI_GeoColor", {}, 7},
    {"goes-east-ir", 29, 6, Service::gibs, "GOES-East_ABI_Band13_Clean_Infrared", {}, 6},
    {"goes-west-ir", 30, 6, Service::gibs, "GOES-West_ABI_Band13_Clean_Infrared", {}, 6},
    {"goes-east-airmass", 31, 6, Service::gibs, "GOES-East_ABI_Air_Mass", {}, 6},
    {"goes-west-airmass", 32, 6, Service::gibs, "GOES-West_ABI_Air_Mass", {}, 6},
    {"goes-east-dust", 33, 7, Service::gibs, "GOES-East_ABI_Dust", {}, 7},
    {"goes-west-dust", 34, 7, Service::gibs, "GOES-West_ABI_Dust", {}, 7},
    {"goes-east-fire", 35, 7, Service::gibs, "GOES-East_ABI_FireTemp", {}, 7},
    {"goes-west-fire", 36, 7, Service::gibs, "GOES-West_ABI_FireTemp", {}, 7},
    {"mapbox-streets", 37, 20, Service::mapbox, "streets-v12"},
    {"mapbox-satellite", 38, 20, Service::mapbox, "satellite-v9"},
    {"mapbox-satellite-streets", 39, 20, Service::mapbox, "satellite-streets-v12"},
    {"mapbox-outdoors", 40, 20, Service::mapbox, "outdoors-v12"},
    {"mapbox-dark", 41, 20, Service::mapbox, "dark-v11"},
    {"mapbox-light", 42, 20, Service::mapbox, "light-v11"},
    {"mapbox-nav-day", 43, 20, Service::mapbox, "navigation-day-v1"},
    {"mapbox-nav-night", 44, 20, Service::mapbox, "navigation-night-v1"},
    {"maptiler-streets", 45, 20, Service::maptiler, "streets-v2", "png"},
    {"maptiler-satellite", 46, 20, Service::maptiler, "satellite", "jpg"},
    {"maptiler-outdoor", 47, 20, Service::maptiler, "outdoor-v2", "png"},
    {"maptiler-topo", 48, 20, Service::maptiler, "topo-v2", "png"},
    {"maptiler-basic", 49, 20, Service::maptiler, "basic-v2", "png"},
    {"maptiler-dataviz-dark", 50, 20, Service::maptiler, "dataviz-dark", "png"},
    {"osm", 4, 19, Service::osm, "/{z}/{x}/{y}.png"},
    {"opentopo", 5, 17, Service::opentopo, "/{z}/{x}/{y}.png"},
    {"carto-positron", 6, 20, Service::carto, "/light_all/{z}/{x}/{y}{r}.png"},
    {"carto-dark", 7, 20, Service::carto, "/dark_all/{z}/{x}/{y}{r}.png"},
    {"carto-voyager", 8, 20, Service::carto, "/rastertiles/voyager/{z}/{x}/{y}{r}.png"},
    {"esri-imagery", 9, 20, Service::esri_online, kEsriWorld},
    {"esri-streets", 10, 20, Service::esri_online,
     "/ArcGIS/rest/services/World_Street_Map/MapServer/tile/{z}/{y}/{x}"},
    {"esri-topo", 11, 20, Service::esri_online,
     "/ArcGIS/rest/services/World_Topo_Map/MapServer/tile/{z}/{y}/{x}"},
    {"usgs-topo", 12, 16, Service::usgs, "/arcgis/rest/services/USGSTopo/MapServer/tile/{z}/{y}/{x}"},
    {"usgs-imagery-topo", 13, 16, Service::usgs,
     "/arcgis/rest/services/USGSImageryTopo/MapServer/tile/{z}/{y}/{x}"},
    {"osm-hot", 14, 18, Service::osm_france, "/hot/{z}/{x}/{y}.png"},
    {"cyclosm", 15, 19, Service::osm_france, "/cyclosm/{z}/{x}/{y}.png"},
    {"liberty", 16, 20, Service::none, {}},
    {"bright", 17, 20, Service::none, {}},
    {"positron", 18, 20, Service::none, {}},
    {"midnight", 19, 20, Service::none, {}},
    {"esri-dark-gray", 21, 16, Service::esri_canvas,
     "/ArcGIS/rest/services/Canvas/World_Dark_Gray_Base/MapServer/tile/{z}/{y}/{x}"},
    {"esri-light-gray", 22, 16, Service::esri_canvas,
     "/ArcGIS/rest/services/Canvas/World_Light_Gray_Base/MapServer/tile/{z}/{y}/{x}"},
    {"esri-natgeo", 23, 16, Service::esri_canvas,
     "/ArcGIS/rest/services/NatGeo_World_Map/MapServer/tile/{z}/{y}/{x}"},
    {"esri-ocean", 24, 10, Service::esri_canvas,
     "/ArcGIS/rest/services/Ocean/World_Ocean_Base/MapServer/tile/{z}/{y}/{x}"},
    // The raster imagery under the hybrid vector style.
    {"hybrid-satellite", 20, 20, Service::esri_online, kEsriWorld},
    {"auto", 25, 20, Service::none, {}},
    {"custom", 26, 0, Service::custom, {}},
}};

// Display labels, indexed by ordinal like kTable.
constexpr std::array<std::string_view, kBasemapKindCount> kLabels{{
    "Dark",
    "Light",
    "USGS Imagery",
    "None",
    "GOES-East (GeoColor)",
    "GOES-West (GeoColor)",
    "GOES-East (infrared)",
    "GOES-West (infrared)",
    "GOES-East (air mass)",
    "GOES-West (air mass)",
    "GOES-East (dust)",
    "GOES-West (dust)",
    "GOES-East (fire temp)",
    "GOES-West (fire temp)",
    "Mapbox Streets",
    "Mapbox Satellite",
    "Mapbox Satellite Streets",
    "Mapbox Outdoors",
    "Mapbox Dark",
    "Mapbox Light",
    "Mapbox Navigation (day)",
    "Mapbox Navigation (night)",
    "MapTiler Streets",
    "MapTiler Satellite",
    "MapTiler Outdoor",
    "MapTiler Topo",
    "MapTiler Basic",
    "MapTiler Dataviz Dark",
    "OpenStreetMap",
    "OpenTopoMap",
    "Carto Positron",
    "Carto Dark Matter",
    "Carto Voyager",
    "Esri World Imagery",
    "Esri Streets",
    "Esri Topographic",
    "USGS Topo",
    "USGS Imagery Topo",
    "OSM Humanitarian",
    "CyclOSM",
    "Liberty",
    "Bright",
    "Positron",
    "Midnight",
    "Esri Dark Gray Canvas",
    "Esri Light Gray Canvas",
    "Esri National Geographic",
    "Esri Ocean",
    "Hybrid Satellite",
    "Auto (follow theme)",
    "Custom (XYZ URL)",
}};

// Built by casting 0, 1, 2 and so on, which relies on the enumerators being contiguous from zero.
constexpr std::array<BasemapKind, kBasemapKindCount> kAll = [] {
  std::array<BasemapKind, kBasemapKindCount> a{};
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<BasemapKind>(i);
  return a;
}();

// Ties the count to custom being the last enumerator, so adding a kind after it stops the build.
// It does not check row order: kTable and kLabels must follow the enum by hand.
static_assert(static_cast<std::size_t>(BasemapKind::custom) + 1 == kBasemapKindCount);

// The returned reference points into the constant table, so it stays valid for the whole run.
const Info& info(BasemapKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  return kTable[i < kTable.size() ? i : static_cast<std::size_t>(BasemapKind::none)];
}

bool usable_custom_template(std::string_view t) {
  return t.size() >= 8 && t.starts_with("https://") && t.find("{z}") != std::string_view::npos &&
         t.find("{x}") != std::string_view::npos && t.find("{y}") != std::string_view::npos;
}

// Changes text in place and leaves it alone when the marker is absent. An empty replacement simply
// deletes the marker.
void replace_first(std::string& text, std::string_view what, std::string_view with) {
  if (const auto pos = text.find(what); pos != std::string::npos) text.replace(pos, what.size(), with);
}

}  // namespace

std::span<const BasemapKind> all_basemap_kinds() {
  return kAll;
}

std::string_view basemap_key(BasemapKind kind) {
  return info(kind).key;
}

// Exact, case-sensitive scan that reverses basemap_key. An unknown or empty key gives none, so a
// caller cannot tell it apart from a real "none".
BasemapKind basemap_kind_from_key(std::string_view key) {
  for (std::size_t i = 0; i < kTable.size(); ++i)
    if (kTable[i].key == key) return static_cast<BasemapKind>(i);
  return BasemapKind::none;
}

std::string_view basemap_label(BasemapKind kind) {
  // Repeats the fallback of info() because the labels live in their own array.
  const auto i = static_cast<std::size_t>(kind);
  return kLabels[i < kLabels.size() ? i : static_cast<std::size_t>(BasemapKind::none)];
}

std::uint8_t basemap_source_index(BasemapKind kind) {
  return info(kind).source_index;
}

std::uint8_t basemap_max_zoom(BasemapKind kind, std::uint8_t custom_max_zoom) {
  // Caps the caller's value at kMaxTileZoom. Smaller values pass unchanged, including 0.
  if (kind == BasemapKind::custom) return custom_max_zoom < kMaxTileZoom ? custom_max_zoom : kMaxTileZoom;
  return info(kind).max_zoom;
}

// Listed by hand because the service field cannot answer this: "none" and "auto" also have
// Service::none without being vector styles, and hybrid_satellite is a vector style whose row
// names an Esri raster service.
bool is_vector_style(BasemapKind kind) {
  switch (kind) {
    case BasemapKind::dark:
    case BasemapKind::light:
    case BasemapKind::liberty:
    case BasemapKind::bright:
    case BasemapKind::positron:
    case BasemapKind::midnight:
    case BasemapKind::hybrid_satellite:
      return true;
    default:
      return false;
  }
}

// This test and the three after it read the service from the row, so a new row is classified
// without any change here. An out-of-range kind gives false.
bool is_goes_kind(BasemapKind kind) {
  return info(kind).service == Service::gibs;
}
bool is_mapbox_kind(BasemapKind kind) {
  return info(kind).service == Service::mapbox;
}
bool is_maptiler_kind(BasemapKind kind) {
  return info(kind).service == Service::maptiler;
}
bool is_carto_kind(BasemapKind kind) {
  return info(kind).service == Service::carto;
}

// Returns nullopt when the kind has no raster tiles, its key or token is empty, or the custom
// template is unusable. The zoom is not checked against basemap_max_zoom, and high_dpi affects
// CARTO only.
std::optional<std::string> tile_url_for(BasemapKind kind, std::uint8_t z, std::uint32_t x, std::uint32_t y,
                                        bool high_dpi, std::string_view mapbox_token,
                                        std::string_view maptiler_key, std::string_view custom_template) {
  const Info& k = info(kind);
  const std::string_view host = service_host(k.service);
  switch (k.service) {
    case Service::none:
      return std::nullopt;
    case Service::custom:
      if (!usable_custom_template(custom_template)) return std::nullopt;
      return expand_tile_url_template(custom_template, z, x, y);
    case Service::gibs:
      // GIBS puts the row before the column. For goes-east at z 5, x 9, y 12 the path ends in
      // "GoogleMapsCompatible_Level7/5/12/9.png".
      return fmt::format("{}/wmts/epsg3857/best/{}/default/default/GoogleMapsCompatible_Level{}/{}/{}/{}.png",
                         host, k.path, k.level, z, y, x);
    case Service::mapbox:
      if (mapbox_token.empty()) return std::nullopt;
      // Here the column comes before the row, and the token travels in the query string, the part
      // that loggable_tile_url cuts off.
      return fmt::format("{}/styles/v1/mapbox/{}/tiles/512/{}/{}/{}?access_token={}", host, k.path, z, x, y,
                         mapbox_token);
    case Service::maptiler:
      if (maptiler_key.empty()) return std::nullopt;
      return fmt::format("{}/maps/{}/{}/{}/{}.{}?key={}", host, k.path, z, x, y, k.ext, maptiler_key);
    // The remaining services need no key and store a full path template, so a new one of this sort
    // needs only a host and table rows.
    default: {
      std::string path = expand_tile_url_template(k.path, z, x, y);
      if (k.service == Service::carto) replace_first(path, "{r}", high_dpi ? "@2x" : "");
      return std::string(host) + path;
    }
  }
}

// Gives the layer name and matrix level that tile_url_for uses for the same kind, or nullopt for
// kinds not served by GIBS.
std::optional<GibsLayer> gibs_layer(BasemapKind kind) {
  const Info& k = info(kind);
  if (k.service != Service::gibs) return std::nullopt;
  return GibsLayer{k.path, k.level};
}

std::string_view gibs_host() {
  return service_host(Service::gibs);
}

std::span<const std::string_view> tile_service_hosts() {
  // Filled once on the first call and kept as a static, so the returned span stays valid. The
  // order follows kHostedServices.
  static const auto hosts = [] {
    std::array<std::string_view, kHostedServices.size()> h{};
    for (std::size_t i = 0; i < h.size(); ++i) h[i] = service_host(kHostedServices[i]);
    return h;
  }();
  return hosts;
}

// Drops the query and fragment, which hold the Mapbox token or MapTiler key:
// "/maps/topo-v2/3/4/2.png?key=abc" becomes "/maps/topo-v2/3/4/2.png". With neither mark present
// the whole URL comes back. The result is a view into the argument and must not outlive it.
std::string_view loggable_tile_url(std::string_view url) {
  return url.substr(0, url.find_first_of("?#"));
}

// Call this before is_vector_style, which answers false for automatic although both styles it can
// resolve to are vector styles. Other kinds pass through unchanged.
BasemapKind resolve_basemap(BasemapKind kind, bool dark_ui) {
  if (kind != BasemapKind::automatic) return kind;
  return dark_ui ? BasemapKind::dark : BasemapKind::light;
}

}  // namespace gustline
