#include "app/tiles/basemap.hpp"

#include <gtest/gtest.h>

#include <set>

#include "app/tasks/url_template.hpp"

namespace gustline {
namespace {

TEST(BasemapKinds, EveryKeyRoundTripsAndSourceIndicesAreAPermutation) {
  ASSERT_EQ(all_basemap_kinds().size(), kBasemapKindCount);
  std::set<std::uint8_t> sources;
  std::set<std::string_view> keys;
  for (BasemapKind k : all_basemap_kinds()) {
    EXPECT_EQ(basemap_kind_from_key(basemap_key(k)), k) << basemap_key(k);
    sources.insert(basemap_source_index(k));
    keys.insert(basemap_key(k));
  }
  EXPECT_EQ(keys.size(), kBasemapKindCount);
  // Must hold before the next line, which reads the last element of the set.
  ASSERT_EQ(sources.size(), kBasemapKindCount);
  // As many distinct values as there are kinds, the largest being the count minus one, leaves no
  // gap: every index from 0 up is used once. An array of that size can therefore be indexed by
  // source.
  EXPECT_EQ(*sources.rbegin(), kBasemapKindCount - 1);
}

// No trimming and no case folding: an unknown key gives none instead of an error, so a misspelt
// key looks the same as no basemap.
TEST(BasemapKinds, KeysMatchExactlyOrGiveNone) {
  const std::pair<const char*, BasemapKind> cases[] = {
      {"Dark", BasemapKind::none},           {" dark", BasemapKind::none},
      {"dark ", BasemapKind::none},          {"", BasemapKind::none},
      {"dark", BasemapKind::dark},           {"hybrid-satellite", BasemapKind::hybrid_satellite},
      {"satellite", BasemapKind::satellite}, {"auto", BasemapKind::automatic},
      {"custom", BasemapKind::custom},       {"goes-west-fire", BasemapKind::goes_west_fire},
  };
  for (auto [key, kind] : cases) EXPECT_EQ(basemap_kind_from_key(key), kind) << '"' << key << '"';
  // The numeric values are pinned as well, so moving either enumerator fails here. They are not
  // source indices: hybrid_satellite is 48 here, but its source index is 20.
  EXPECT_EQ(static_cast<int>(basemap_kind_from_key("hybrid-satellite")), 48);
  EXPECT_EQ(static_cast<int>(basemap_kind_from_key("satellite")), 2);
}

TEST(BasemapKinds, SourceIndicesAndMaxZoomsFollowTheTable) {
  struct Row {
    BasemapKind kind;
    int source;
    int max_z;
  };
  const Row rows[] = {
      {BasemapKind::dark, 0, 20},
      {BasemapKind::satellite, 2, 16},
      {BasemapKind::goes_east, 27, 7},
      {BasemapKind::goes_west_ir, 30, 6},
      {BasemapKind::mapbox_streets, 37, 20},
      {BasemapKind::maptiler_dataviz_dark, 50, 20},
      {BasemapKind::osm, 4, 19},
      {BasemapKind::opentopo, 5, 17},
      {BasemapKind::osm_hot, 14, 18},
      {BasemapKind::esri_dark_gray, 21, 16},
      {BasemapKind::esri_ocean, 24, 10},
      {BasemapKind::hybrid_satellite, 20, 20},
      {BasemapKind::automatic, 25, 20},
      {BasemapKind::custom, 26, 19},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(basemap_source_index(r.kind), r.source) << basemap_key(r.kind);
    // The 19 is the custom maximum zoom. The custom row returns it, while automatic keeps its own
    // 20.
    EXPECT_EQ(basemap_max_zoom(r.kind, 19), r.max_z) << basemap_key(r.kind);
  }
}

// At zoom 31 the world is 2^31 tiles wide, which still fits the 32-bit x and y; 2^32 would not.
// Larger settings are therefore cut to 31, not refused.
TEST(BasemapKinds, CustomMaxZoomIsHeldToWhatTileArithmeticCanAddress) {
  EXPECT_EQ(basemap_max_zoom(BasemapKind::custom, 12), 12);
  EXPECT_EQ(basemap_max_zoom(BasemapKind::custom, 31), 31);
  EXPECT_EQ(basemap_max_zoom(BasemapKind::custom, 32), 31);
  EXPECT_EQ(basemap_max_zoom(BasemapKind::custom, 255), 31);
  EXPECT_EQ(basemap_max_zoom(BasemapKind::osm, 255), 19);  // only "custom" takes the setting
}

// The defaults leave both keys and the template empty, so a case names just the ones its kind
// needs.
std::string url(BasemapKind kind, int z, std::uint32_t x, std::uint32_t y, bool hi = false,
                std::string_view mapbox = "", std::string_view maptiler = "", std::string_view custom = "") {
  return tile_url_for(kind, static_cast<std::uint8_t>(z), x, y, hi, mapbox, maptiler, custom)
      .value_or("<none>");
}

bool ends_with(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.ends_with(tail);
}

// Zoom, x and y differ in each case, so a swapped pair shows. With z 5, x 9, y 12 the osm family
// gives 5/9/12, while the ArcGIS paths put the row first and give 5/12/9; the GOES paths do the
// same, 4/5/3 for x 3 and y 5. The high-resolution flag adds @2x for the carto kinds and changes
// nothing for osm or mapbox_dark.
TEST(TileUrls, PathsPerSource) {
  struct Case {
    std::string got;
    std::string_view tail;
  };
  const Case cases[] = {
      {url(BasemapKind::osm_hot, 5, 9, 12), "/hot/5/9/12.png"},
      {url(BasemapKind::cyclosm, 5, 9, 12), "/cyclosm/5/9/12.png"},
      {url(BasemapKind::osm, 5, 9, 12), "/5/9/12.png"},
      {url(BasemapKind::esri_topo, 5, 9, 12), "/ArcGIS/rest/services/World_Topo_Map/MapServer/tile/5/12/9"},
      {url(BasemapKind::esri_ocean, 5, 9, 12),
       "/ArcGIS/rest/services/Ocean/World_Ocean_Base/MapServer/tile/5/12/9"},
      {url(BasemapKind::usgs_topo, 5, 9, 12), "/arcgis/rest/services/USGSTopo/MapServer/tile/5/12/9"},
      {url(BasemapKind::satellite, 5, 9, 12), "/arcgis/rest/services/USGSImageryOnly/MapServer/tile/5/12/9"},
      {url(BasemapKind::hybrid_satellite, 5, 9, 12),
       "/ArcGIS/rest/services/World_Imagery/MapServer/tile/5/12/9"},
      {url(BasemapKind::goes_east_ir, 4, 3, 5),
       "/wmts/epsg3857/best/GOES-East_ABI_Band13_Clean_Infrared/default/default/GoogleMapsCompatible_Level6/"
       "4/5/3.png"},
      {url(BasemapKind::goes_west, 4, 3, 5),
       "/GOES-West_ABI_GeoColor/default/default/GoogleMapsCompatible_Level7/4/5/3.png"},
      {url(BasemapKind::carto_dark, 3, 2, 1, true), "/dark_all/3/2/1@2x.png"},
      {url(BasemapKind::carto_dark, 3, 2, 1, false), "/dark_all/3/2/1.png"},
      {url(BasemapKind::carto_voyager, 3, 2, 1, true), "/rastertiles/voyager/3/2/1@2x.png"},
      {url(BasemapKind::osm, 3, 2, 1, true), "/3/2/1.png"},  // no high-resolution variant
      {url(BasemapKind::mapbox_dark, 3, 2, 1, true, "tok"),
       "/styles/v1/mapbox/dark-v11/tiles/512/3/2/1?access_token=tok"},
      {url(BasemapKind::mapbox_dark, 3, 2, 1, false, "tok"),
       "/styles/v1/mapbox/dark-v11/tiles/512/3/2/1?access_token=tok"},
      {url(BasemapKind::maptiler_satellite, 3, 2, 1, false, "", "k&y"), "/maps/satellite/3/2/1.jpg?key=k&y"},
      {url(BasemapKind::maptiler_topo, 3, 2, 1, false, "", "key"), "/maps/topo-v2/3/2/1.png?key=key"},
  };
  for (const Case& c : cases) EXPECT_TRUE(ends_with(c.got, c.tail)) << c.got << " should end with " << c.tail;
  EXPECT_TRUE(url(BasemapKind::osm, 0, 0, 0).starts_with("https://"));
}

TEST(TileUrls, EsriUsesTwoHosts) {
  auto host = [](const std::string& u) { return u.substr(0, u.find('/', 8)); };
  EXPECT_EQ(host(url(BasemapKind::esri_imagery, 1, 0, 0)), host(url(BasemapKind::esri_topo, 1, 0, 0)));
  EXPECT_EQ(host(url(BasemapKind::esri_natgeo, 1, 0, 0)), host(url(BasemapKind::esri_ocean, 1, 0, 0)));
  EXPECT_NE(host(url(BasemapKind::esri_imagery, 1, 0, 0)), host(url(BasemapKind::esri_natgeo, 1, 0, 0)));
}

// Both keys and a valid template are supplied, so these kinds are refused for what they are and
// not for a missing setting.
TEST(TileUrls, KindsWithoutRasterTilesOrWithoutKeysGiveNothing) {
  for (BasemapKind k :
       {BasemapKind::dark, BasemapKind::light, BasemapKind::none, BasemapKind::liberty, BasemapKind::bright,
        BasemapKind::positron, BasemapKind::midnight, BasemapKind::automatic})
    EXPECT_FALSE(tile_url_for(k, 3, 1, 1, false, "tok", "key", "https://h/{z}/{x}/{y}")) << basemap_key(k);
  // Each provider needs its own key; the other one's doesn't help.
  EXPECT_FALSE(tile_url_for(BasemapKind::mapbox_streets, 3, 1, 1, false, "", "key", ""));
  EXPECT_FALSE(tile_url_for(BasemapKind::maptiler_streets, 3, 1, 1, false, "tok", "", ""));
  // Every other kind has a URL.
  int with_url = 0;
  for (BasemapKind k : all_basemap_kinds())
    if (tile_url_for(k, 3, 1, 1, false, "tok", "key", "https://h/{z}/{x}/{y}")) ++with_url;
  // All 51 kinds less the 8 listed above. A new kind changes this sum, and one without raster
  // tiles belongs in that list too.
  EXPECT_EQ(with_url, 51 - 8);
}

TEST(TileUrls, CustomTemplateNeedsHttpsAndAllPlaceholders) {
  const std::pair<std::string_view, std::string> cases[] = {
      {"http://host/{z}/{x}/{y}.png", "<none>"},
      {"https://host/{z}/{y}/{x}", "https://host/7/3/5"},
      {"https://host/{z}/{x}.png", "<none>"},
      {"https://{z}{x}{y}", "https://753"},
      {"https:/{z}{x}{y}", "<none>"},
      {"https://t/{z}/{x}/{y}?x={x}", "https://t/7/5/3?x=5"},
      {"", "<none>"},
  };
  for (const auto& [tmpl, want] : cases)
    EXPECT_EQ(url(BasemapKind::custom, 7, 5, 3, false, "", "", tmpl), want) << tmpl;
}

// Expansion alone checks nothing: text without placeholders, or an empty template, comes back as
// it is. The last case uses the largest 32-bit value, which must print unsigned.
TEST(TileUrls, TemplateExpansion) {
  EXPECT_EQ(expand_tile_url_template("{z}/{x}/{y}/{z}", 14, 4000, 1), "14/4000/1/14");
  EXPECT_EQ(expand_tile_url_template("no placeholders", 1, 2, 3), "no placeholders");
  EXPECT_EQ(expand_tile_url_template("", 1, 2, 3), "");
  EXPECT_EQ(expand_tile_url_template("{y}{y}", 0, 0, 4294967295u), "42949672954294967295");
}

// Everything from the query on is cut, since both providers carry their key there. The path stays,
// so a log line still tells which tile was meant, and an address without a query is unchanged.
TEST(TileUrls, LoggableFormDropsKeys) {
  const std::string u = url(BasemapKind::mapbox_dark, 3, 2, 1, false, "pk.SECRET");
  EXPECT_EQ(loggable_tile_url(u).find("SECRET"), std::string_view::npos);
  EXPECT_TRUE(loggable_tile_url(u).ends_with("/tiles/512/3/2/1"));
  const std::string m = url(BasemapKind::maptiler_basic, 3, 2, 1, false, "", "SECRET");
  EXPECT_EQ(loggable_tile_url(m).find("SECRET"), std::string_view::npos);
  EXPECT_EQ(loggable_tile_url("https://a/b.png"), "https://a/b.png");
}

}  // namespace
}  // namespace gustline
