#pragma once
// The damage-survey, wildfire and flight-restriction services played by one
// loopback fixture server, and ArcGIS GeoJSON pages for their paging tests.

#include <fmt/core.h>

#include <string>

#include <gtest/gtest.h>

#include "base/http.hpp"
#include "dezova/feeds/arcgis.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/hazard_services.hpp"
#include "test-support/fixture_files.hpp"
#include "test-support/http_server.hpp"

namespace hazard_test {

inline std::string hazard_doc(const std::string& name) {
  return test_support::fixture_text("hazards/" + name);
}

inline base::HttpClient hazard_client(const test_support::FixtureServer& server) {
  base::HttpClientOptions o;
  for (auto service :
       {dezova::service::kDamageAssessment, dezova::service::kArcgisOnline, dezova::service::kFaaTfr})
    o.rewrites.push_back({std::string(service), server.base_url()});
  return base::HttpClient(o);
}

inline test_support::FixtureResponse hazard_answer(int status, std::string body,
                                                   std::string type = "application/geo+json") {
  test_support::FixtureResponse r;
  r.status = status;
  r.headers = {{"Content-Type", std::move(type)}};
  r.body = std::move(body);
  return r;
}

// The two wildfire layers' query paths on the ArcGIS Online host, and a box
// over the western states.
inline constexpr const char* kPerimeterPath =
    "/H9ZKrykbJy7vMDLM/arcgis/rest/services/WFIGS_Interagency_Perimeters_Current/FeatureServer/0/query";
inline constexpr const char* kIncidentPath =
    "/H9ZKrykbJy7vMDLM/arcgis/rest/services/WFIGS_Incident_Locations_Current/FeatureServer/0/query";
inline const dezova::LonLatBox kWestBox{-124.5, 32, -114, 42};

// A test with the services' server and a client that reaches it.
class ServiceTest : public ::testing::Test {
 protected:
  test_support::FixtureServer server;
  base::HttpClient client = hazard_client(server);
};

// A page of one point feature tagged with `tag`, flagging more records or not
// (or leaving the flag out).
enum class More { Yes, No, Unsaid };
inline std::string arcgis_page(const std::string& tag, More more) {
  const std::string flag = more == More::Unsaid ? "{}"
                           : more == More::Yes  ? R"({"exceededTransferLimit":true})"
                                                : R"({"exceededTransferLimit":false})";
  return fmt::format(
      R"({{"type":"FeatureCollection","features":[{{"type":"Feature","id":1,"geometry":{{"type":"Point","coordinates":[-97.5,35.3]}},"properties":{{"efscale":"{}","IncidentName":"{}","office":"OUN"}}}}],"properties":{}}})",
      tag, tag, flag);
}

}  // namespace hazard_test
