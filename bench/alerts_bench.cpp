// The active-alerts fetch on a busy day's document, served by a loopback
// fixture server: the GeoJSON walk with the alerts that have their own
// polygon, then the nationwide zone pass for the alerts that only name zones
// (their outlines already in the store, so no zone is asked for).

#include <benchmark/benchmark.h>

#include <string>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "base/http.hpp"
#include "dezova/feeds/alerts/active_alerts.hpp"
#include "dezova/feeds/feed.hpp"
#include "test-support/http_server.hpp"

namespace {

constexpr int kAlerts = 900;
constexpr int kZonesPerAlert = 6;

std::string zone_address(int alert, int zone) {
  return fmt::format("https://api.weather.gov/zones/forecast/OKZ{:04}", (alert * kZonesPerAlert + zone) % 3000);
}

// About 4 MB: a third of the alerts with a polygon of 40 vertices, the rest
// over zones; every alert with the long texts and parameters the service sends.
const std::string& alerts_document() {
  static const std::string text = [] {
    std::string t = R"({"@context":["https://geojson.org/geojson-ld/geojson-context.jsonld"],)"
                    R"("type":"FeatureCollection","features":[)";
    const std::string description(1400, 'x');
    for (int i = 0; i < kAlerts; ++i) {
      if (i) t += ",";
      std::string geometry = "null";
      if (i % 3 == 0) {
        geometry = R"({"type":"Polygon","coordinates":[[)";
        for (int v = 0; v < 40; ++v)
          geometry += fmt::format("{}[{:.4f},{:.4f}]", v ? "," : "", -97.5 + v * 0.01, 35.1 + (v % 7) * 0.01);
        geometry += "]]}";
      }
      std::string zones;
      for (int z = 0; z < kZonesPerAlert; ++z) zones += fmt::format("{}\"{}\"", z ? "," : "", zone_address(i, z));
      t += fmt::format(
          R"({{"id":"https://api.weather.gov/alerts/urn:oid:{0}","type":"Feature","geometry":{1},)"
          R"("properties":{{"@id":"https://api.weather.gov/alerts/urn:oid:{0}","id":"urn:oid:{0}",)"
          R"("areaDesc":"Some County; Another County","affectedZones":[{2}],)"
          R"("sent":"2024-05-06T22:00:00-05:00","effective":"2024-05-06T22:00:00-05:00",)"
          R"("expires":"2024-05-06T23:15:00-05:00","status":"Actual","messageType":"Alert",)"
          R"("event":"{3}","headline":"{3} issued May 6 at 10:00PM CDT","description":"{4}",)"
          R"("instruction":"Take cover now.","parameters":{{"maxHailSize":["1.75"],)"
          R"("maxWindGust":["60 MPH"],"eventMotionDescription":["...250DEG...36KT...3640,9800 3655,9760"],)"
          R"("VTEC":["/O.NEW.KOUN.SV.W.0123.240507T0300Z-240507T0415Z/"]}}}}}})",
          i, geometry, zones, i % 2 ? "Severe Thunderstorm Warning" : "Flood Advisory", description);
    }
    t += "]}";
    return t;
  }();
  return text;
}

void BM_ActiveAlertsDocument(benchmark::State& state) {
  const std::string& text = alerts_document();
  test_support::FixtureServer server;
  server.route("GET", "/alerts/active", [&](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200, {{"Content-Type", "application/geo+json"}}, text};
  });
  base::HttpClientOptions options;
  options.rewrites = {{std::string(dezova::service::kNwsApi), server.base_url()}};
  const base::HttpClient client(options);
  dezova::ZoneStore store;
  const dezova::Polygon square{{{-97.6, 35.1}, {-97.2, 35.1}, {-97.2, 35.4}, {-97.6, 35.1}}};
  for (int i = 0; i < kAlerts; ++i)
    for (int z = 0; z < kZonesPerAlert; ++z) store.insert(zone_address(i, z), {square});
  std::size_t features = 0;
  for (auto _ : state) {
    auto out = dezova::fetch_nws_active_alerts(client, {}, store);
    if (!out) {
      state.SkipWithError(out.error().c_str());
      break;
    }
    features = out->size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["features"] = static_cast<double>(features);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ActiveAlertsDocument)->Unit(benchmark::kMillisecond);

}  // namespace
