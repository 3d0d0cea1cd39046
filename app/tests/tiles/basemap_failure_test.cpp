// What the pane's basemap line says of a failing host: the host alone (a
// key in a tile address's query never shows), what it did in a few words,
// and which failure stands for the basemap a pane shows.

#include "app/tiles/basemap_failure.hpp"

#include <gtest/gtest.h>

#include "app/pane/basemap_load.hpp"
#include "app/tiles/tile_store.hpp"
#include "app/tiles/vector_pipeline.hpp"

namespace gustline {
namespace {

// The host comes from the url argument, and the words are chosen by what the error text contains.
// A port stays with the host, as in x.example:8443, while path and query are dropped.
TEST(BasemapFailure, NamesTheHostAndWhatItDid) {
  struct Case {
    const char* url;
    const char* error;
    BasemapFailure said;
  };
  // Two phrasings of an HTTP status, "answered HTTP 503" and "HTTP status 429 for", end in the
  // same form. After "request to ... failed:" the reason decides: a refused connection and an
  // unresolved host have words of their own, and a reason without any is quoted in brackets, as
  // the certificate one is.
  const Case cases[] = {
      {"https://tiles.openfreemap.org", "https://tiles.openfreemap.org/planet answered HTTP 503",
       {"tiles.openfreemap.org", "answered HTTP 503"}},
      {"https://a.tile.example.org/7/29/50.png?access_token=SECRET",
       "HTTP status 429 for https://a.tile.example.org/7/29/50.png", {"a.tile.example.org", "answered HTTP 429"}},
      {"https://vt.example/planet/7/29/50.pbf", "not a vector tile", {"vt.example", "sent no map data"}},
      {"https://x.example:8443/t/1/2/3", "not an image", {"x.example:8443", "sent no map data"}},
      {"https://tiles.openfreemap.org", "https://tiles.openfreemap.org/planet is no tile index",
       {"tiles.openfreemap.org", "sent no map data"}},
      {"https://h.example/t", "request to https://h.example/t timed out", {"h.example", "did not answer in time"}},
      {"https://h.example/t", "request to https://h.example/t stalled: nothing moved for 30 s",
       {"h.example", "did not answer in time"}},
      {"https://h.example/t", "request to https://h.example/t failed: Couldn't connect to server",
       {"h.example", "refused the connection"}},
      {"https://h.example/t",
       "reading the body from https://h.example/t failed: transfer closed with 481 bytes remaining to read",
       {"h.example", "cut a tile short"}},
      {"https://h.example/t", "request to https://h.example/t failed: Could not resolve host: h.example",
       {"h.example", "could not be found"}},
      {"https://h.example/t", "request to https://h.example/t failed: SSL certificate problem: expired",
       {"h.example", "could not be reached (SSL certificate problem: expired)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + std::string(" / ") + c.error);
    EXPECT_EQ(basemap_failure(c.url, c.error), c.said);
  }
  EXPECT_EQ(basemap_failure_line({"tiles.openfreemap.org", "answered HTTP 503"}),
            "Basemap unavailable \u2014 tiles.openfreemap.org answered HTTP 503; trying again");
  // The third field marks a host that is still being waited for; it changes the ending from
  // "trying again" to "waiting for it".
  EXPECT_EQ(basemap_failure_line({"vt.example", "sent nothing for 10 s", true}),
            "Basemap unavailable \u2014 vt.example sent nothing for 10 s; waiting for it");
}

// Raster failures are kept per source index, while the vector pipeline holds a single failure
// shared by the styles it draws. The kind decides which of the two is asked.
TEST(BasemapFailure, TheFailureOfTheTilesThePaneDraws) {
  TileStore raster;
  const BasemapFailure osm_down{"tile.osm.example", "answered HTTP 503"};
  const BasemapFailure imagery_down{"imagery.example", "answered HTTP 502"};
  raster.failures[basemap_source_index(BasemapKind::osm)] = osm_down;
  raster.failures[basemap_source_index(BasemapKind::hybrid_satellite)] = imagery_down;
  VectorTilePipeline vector;
  const BasemapFailure index_down{"tiles.openfreemap.org", "answered HTTP 503"};
  vector.failure = index_down;
  struct Case {
    BasemapKind kind;
    const TileStore* raster;
    const VectorTilePipeline* vector;
    std::optional<BasemapFailure> said;
  };
  // A null store or pipeline means no failure to report, and the other one doesn't stand in for
  // it: osm without a raster store gives nothing although the vector index is down.
  const Case cases[] = {
      {BasemapKind::osm, &raster, &vector, osm_down},
      {BasemapKind::esri_topo, &raster, &vector, std::nullopt},  // another source loads
      {BasemapKind::dark, &raster, &vector, index_down},
      {BasemapKind::liberty, &raster, &vector, index_down},
      {BasemapKind::hybrid_satellite, &raster, &vector, imagery_down},  // the imagery under the roads first
      {BasemapKind::none, &raster, &vector, std::nullopt},
      {BasemapKind::osm, nullptr, &vector, std::nullopt},
      {BasemapKind::dark, &raster, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(basemap_key(c.kind));
    EXPECT_EQ(pane_basemap_failure(c.kind, c.raster, c.vector), c.said);
  }
  // With the imagery's failure gone, the hybrid kind reports the vector one, since it draws from
  // both. The raster failure above only took precedence.
  raster.failures.clear();
  EXPECT_EQ(pane_basemap_failure(BasemapKind::hybrid_satellite, &raster, &vector), index_down);
  // Clearing the failure is enough to silence the line; nothing remembers the earlier one.
  vector.failure.reset();
  EXPECT_EQ(pane_basemap_failure(BasemapKind::dark, &raster, &vector), std::nullopt);
}

}  // namespace
}  // namespace gustline
