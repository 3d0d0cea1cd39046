#pragma once
// The alerts service as the tests play it: its documents (written for the
// tests under dezova/tests/fixtures/alerts) and the zone outlines they name.

#include <string>

#include "base/fs.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"

namespace test_support {

// active.geojson (the nationwide list), zone-okz025.json, ...
inline std::string alerts_fixture(const std::string& name) {
  return base::read_build_tree_file(source_dir() / "dezova" / "tests" / "fixtures" / "alerts" / name).value();
}

inline FixtureResponse geojson_answer(std::string body, int status = 200,
                                      std::string type = "application/geo+json") {
  return FixtureResponse{status, {{"Content-Type", std::move(type)}}, std::move(body)};
}

inline void serve_text(FixtureServer& server, const std::string& path, std::string body, int status = 200,
                       std::string type = "application/geo+json") {
  server.route("GET", path, [=](const FixtureRequest&) { return geojson_answer(body, status, type); });
}

// The three zones active.geojson names: forecast and fire zone OKZ025, forecast zone OKZ026.
inline void serve_alert_zones(FixtureServer& server) {
  serve_text(server, "/zones/forecast/OKZ025", alerts_fixture("zone-okz025.json"));
  serve_text(server, "/zones/fire/OKZ025", alerts_fixture("zone-fire-okz025.json"));
  serve_text(server, "/zones/forecast/OKZ026", alerts_fixture("zone-okz026.json"));
}

}  // namespace test_support
