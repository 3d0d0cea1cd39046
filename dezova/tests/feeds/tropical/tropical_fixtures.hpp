#pragma once
// The hurricane centre's web site and the tropical map service played by two
// loopback servers, with a client whose rewrite table sends both services there.

#include <string>

#include "base/http.hpp"
#include "dezova/feeds/feed.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/run_program.hpp"

namespace tropical_test {

inline std::string fixture(const std::string& name) {
  return test_support::source_fixture("dezova/tests/fixtures/" + name);
}

inline constexpr const char* kLayers = "/tropical/rest/services/tropical/NHC_tropical_weather/MapServer";
inline constexpr const char* kSurge = "/tropical/rest/services/tropical/NHC_PeakStormSurge/MapServer/2/query";

inline std::string layer_path(int id) {
  return std::string(kLayers) + "/" + std::to_string(id) + "/query";
}

struct TropicalServices {
  test_support::FixtureServer nhc;
  test_support::FixtureServer maps;
  base::HttpClient client{client_options()};

  base::HttpClientOptions client_options() const {
    base::HttpClientOptions o;
    o.rewrites = {{std::string(dezova::service::kNhc), nhc.base_url()},
                  {std::string(dezova::service::kNoaaMapServices), maps.base_url()}};
    return o;
  }

  // The two storms of the fixtures: cones, points and wind radii of Dolly, cone and
  // points of Elida (whose radii layer answers 404), and the surge layer.
  void serve_two_storms() {
    nhc.file("/CurrentStorms.json", fixture("tropical/CurrentStorms.json"));
    maps.file(std::string(kLayers) + "/layers", fixture("tropical/layers.json"));
    maps.file(layer_path(6), fixture("tropical/at4-points.geojson"));
    maps.file(layer_path(8), fixture("tropical/at4-cone.geojson"));
    maps.file(layer_path(11), fixture("tropical/at4-radii.geojson"));
    maps.file(layer_path(132), fixture("tropical/ep5-points.geojson"));
    maps.file(layer_path(134), fixture("tropical/ep5-cone.geojson"));
    maps.file(kSurge, fixture("tropical/surge.geojson"));
  }
};

}  // namespace tropical_test
