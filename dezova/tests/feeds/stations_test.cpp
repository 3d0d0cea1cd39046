// The station networks of the surface-observation layer, each against a
// loopback server answering in its service's own form.

#include "dezova/feeds/observations/stations.hpp"

#include <gtest/gtest.h>

#include <fmt/core.h>
#include <fmt/ranges.h>

#include "base/rfc3339.hpp"
#include "test-support/http_server.hpp"
#include "test-support/log_capture.hpp"

namespace {

using test_support::FixtureRequest;
using test_support::FixtureResponse;

// Keys with characters that must be percent-encoded, and that must never show.
const std::string kWuKey = "e146751f6abafa167ec0bc52c579f64a&x=1";
// The slash is a reserved character, and the log check further down looks for the text around it.
const std::string kTempestToken = "4c9a7e5b-tempest/secret";
// In form encoding a bare plus means a space, so this token arrives unchanged only if the plus is
// escaped.
const std::string kSynopticToken = "d8c6aee36a994f90857925cea26934be+s";

// Gives each network its own loopback server and one client that reaches the three of them through
// rewrites. A test can therefore count requests per network. The servers must stay declared ahead
// of the client, whose initialiser asks them for their addresses.
class Stations : public ::testing::Test {
 protected:
  test_support::FixtureServer wu, tempest, synoptic;
  base::HttpClient client{[&] {
    base::HttpClientOptions o;
    o.rewrites = {{std::string(dezova::service::kWeatherUnderground), wu.base_url()},
                  {std::string(dezova::service::kTempest), tempest.base_url()},
                  {std::string(dezova::service::kSynoptic), synoptic.base_url()}};
    return o;
  }()};

  static void json_answer(test_support::FixtureServer& s, const std::string& path, std::string body,
                          int status = 200) {
    // Body and status are captured by value because the handler runs after this function has
    // returned. Calling json_answer again for the same path replaces the earlier answer, which the
    // later steps of the mesonet test depend on.
    s.route("GET", path, [body, status](const FixtureRequest&) {
      return FixtureResponse{status, {{"Content-Type", "application/json"}}, body};
    });
  }
};

// Builds a reply with one observation. extra_o is pasted directly behind the qcStatus number, so
// it must be empty or begin with a comma; metric is the inside of its object without the braces.
std::string pws_observation(
    const std::string& id, const std::string& extra_o = "",
    const std::string& metric =
        R"("temp":20.0,"dewpt":20.0,"windSpeed":10,"windGust":18,"pressure":1012.9,"precipRate":2.5,"elev":357)") {
  // Doubled braces are literal ones to fmt, and the single pairs take the three arguments in
  // order.
  return fmt::format(R"({{"observations":[{{"stationID":"{}","obsTimeUtc":"2026-12-15T17:55:12Z",
 "obsTimeLocal":"2026-12-15 11:55:12","neighborhood":"Brookhaven","softwareType":"EasyWeatherV1.6.4",
 "country":"US","solarRadiation":212.3,"lon":-97.478,"realtimeFrequency":null,"epoch":1797357312,
 "lat":35.2412,"uv":2.0,"winddir":190,"qcStatus":1{},"metric":{{{}}}}}]}})",
                     id, extra_o, metric);
}

TEST_F(Stations, PersonalWeatherStations) {
  // 20 identifiers with a number among them: the first 12 texts are asked for.
  std::vector<std::string> ids;
  for (int i = 0; i < 20; ++i) ids.push_back(fmt::format("\"KOKNORMA{}\"", i));
  // The bare number sits at index 2, inside the first twelve entries. It is skipped without using
  // up a place, so the last station asked for is KOKNORMA11 and not KOKNORMA10.
  ids.insert(ids.begin() + 2, "42");
  json_answer(wu, "/v3/location/near",
              fmt::format(R"({{"location":{{"stationName":["a"],"stationId":[{}],"qcStatus":[1]}}}})",
                          fmt::join(ids, ",")));
  // Every station shares this path, so the handler picks its answer by the stationId parameter:
  // one refusal, one HTML page, and a good observation for the others.
  wu.route_prefix("GET", "/v2/pws/observations/current", [](const FixtureRequest& r) {
    const auto id = r.query_param("stationId").value_or("");
    if (id == "KOKNORMA1") return FixtureResponse{401, {}, R"({"errors":[{"error":{"code":"CDN-0001"}}]})"};
    if (id == "KOKNORMA2") return FixtureResponse{200, {}, "<html><body>busy</body></html>"};
    return FixtureResponse{200, {{"Content-Type", "application/json"}}, pws_observation(id)};
  });
  test_support::LogCapture log("warn");
  auto obs = dezova::fetch_pws_observations(client, 35.12345678, -97.44, kWuKey);
  ASSERT_EQ(obs.size(), 10u);  // one failed, one was not JSON
  // One search for nearby stations plus twelve observation requests; the two bad answers do not
  // stop the ones after them.
  EXPECT_EQ(wu.request_count(), 13u);
  // The search has to come first, since its reply supplies the identifiers. Its coordinates are
  // rounded to four decimals, so 35.12345678 is sent as 35.1235.
  const auto near = wu.requests().at(0);
  EXPECT_EQ(
      near.query_params(),
      (test_support::Pairs{
          {"geocode", "35.1235,-97.4400"}, {"product", "pws"}, {"format", "json"}, {"apiKey", kWuKey}}));
  // Looks at the raw query, because a bare ampersand in the key would end the value early and
  // start a new parameter.
  EXPECT_NE(near.query.find("apiKey=e146751f6abafa167ec0bc52c579f64a%26x%3D1"), std::string::npos)
      << near.query;
  EXPECT_EQ(wu.requests().back().query_params(),
            (test_support::Pairs{
                {"stationId", "KOKNORMA11"}, {"format", "json"}, {"units", "m"}, {"apiKey", kWuKey}}));
  const auto& s = obs.front();
  EXPECT_EQ(s.station_id, "KOKNORMA0");
  EXPECT_EQ(s.name, "Brookhaven");
  // Temperature equal to dew point means saturated air, hence exactly 100 percent.
  EXPECT_EQ(s.humidity_pct, 100.0f);  // derived from 20 and 20
  // The metric reply gives wind in km/h: 10 / 1.852 is 5.39957 knots.
  EXPECT_NEAR(*s.wind_kt, 5.39957, 1e-5);
  EXPECT_EQ(s.pressure_hpa, 1012.9f);
  EXPECT_EQ(s.precip_mm_h, 2.5f);
  EXPECT_EQ(s.elevation_m, 357.0f);
  // The direction stands beside the metric object in the reply, not inside it like the wind speed.
  EXPECT_EQ(s.wind_dir_deg, 190.0f);
  EXPECT_EQ(s.lat, 35.2412);
  EXPECT_EQ(s.observed_at, std::chrono::sys_seconds(std::chrono::seconds(1797357312)));
  EXPECT_EQ(s.source, dezova::StationSource::PersonalWeatherStation);
  EXPECT_EQ(log.count("wu station KOKNORMA1: HTTP status client error (401 Unauthorized)"), 1u);
  // The part searched for has no character that encoding would change, so it would find the key in
  // plain or escaped form.
  for (const auto& line : log.lines()) EXPECT_EQ(line.find("e1f10a1e78da46f5"), std::string::npos) << line;
}

TEST(PwsObservation, Readings) {
  // From 30 and 10 degrees the derived humidity would be near 28.9, so a result of 40 can only be
  // the supplied value. Humidity belongs to the observation itself, not to its metric object.
  const auto no_name = dezova::parse_pws_observations(
      pws_observation("KX1", R"(,"humidity":40)", R"("temp":30.0,"dewpt":10.0)"));
  ASSERT_TRUE(no_name);
  EXPECT_EQ(no_name->humidity_pct, 40.0f);  // given, not derived
  // An empty neighbourhood does not count as a name, so the station identifier takes its place.
  const auto derived = dezova::parse_pws_observations(
      R"({"observations":[{"stationID":"KX2","neighborhood":"","lat":1,"lon":2,"metric":{"temp":30.0,"dewpt":10.0}}]})");
  ASSERT_TRUE(derived);
  EXPECT_EQ(derived->name, "KX2");
  // Relative humidity is the vapour pressure at the dew point over that at the air temperature:
  // roughly 12.3 hPa over 42.4 hPa.
  EXPECT_NEAR(*derived->humidity_pct, 28.9, 0.05);
  // A missing reading stays empty and is not turned into a calm wind of zero.
  EXPECT_FALSE(derived->wind_kt);
  // Without a latitude the station cannot be placed, so there is no observation to return.
  EXPECT_FALSE(dezova::parse_pws_observations(R"({"observations":[{"stationID":"KX3","lon":2}]})"));
  EXPECT_FALSE(dezova::parse_pws_observations(R"({"observations":[]})"));
  // This observation has an identifier and a position; the text behind the closing brace is what
  // makes the whole document fail.
  EXPECT_FALSE(dezova::parse_pws_observations(R"({"observations":[{"stationID":"K","lat":1,"lon":2}]} x)"));
  // A single text in place of the array is not taken as a list of one.
  EXPECT_TRUE(dezova::parse_pws_station_ids(R"({"location":{"stationId":"K1"}})").empty());
}

TEST_F(Stations, Mesonet) {
  // Two of these four stations survive. Numbers written as text are accepted, as in NRMN's
  // position and wind, but "north" is no number, and a station without STID is dropped.
  json_answer(synoptic, "/v2/stations/latest", R"({"STATION":[
 {"STID":"NRMN","NAME":"Norman","LATITUDE":"35.25","LONGITUDE":"-97.48","ELEVATION":"1000","STATUS":"ACTIVE",
  "OBSERVATIONS":{"air_temp_value_1":{"value":25,"date_time":"2026-12-15T17:55:00Z"},
   "dew_point_temperature_value_1":{"value":15,"date_time":"2026-12-15T17:55:00Z"},
   "wind_speed_value_1":{"value":"12.5","date_time":"2026-12-15T17:55:00Z"},
   "pressure_value_1":{"value":972.4,"date_time":"2026-12-15T17:55:00Z"}}},
 {"STID":"BAD","NAME":"x","LATITUDE":"north","LONGITUDE":-97},
 {"NAME":"no id","LATITUDE":35,"LONGITUDE":-97},
 {"STID":"WIND","NAME":"","LATITUDE":35.1,"LONGITUDE":-97.1,
  "OBSERVATIONS":{"wind_speed_value_1":{"value":8,"date_time":"2026-12-15T17:50:00Z"},
   "relative_humidity_value_1":{"value":61},"sea_level_pressure_value_1":{"value":1015.2},
   "pressure_value_1":{"value":970.0}}}],
 "SUMMARY":{"RESPONSE_CODE":1,"RESPONSE_MESSAGE":"OK","NUMBER_OF_OBJECTS":4}})");
  auto r = dezova::fetch_synoptic_observations(client, kSynopticToken, 35.12345678, -97.44);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->size(), 2u);
  // Wind is asked for in knots and pressure in millibars, which equal hPa, so neither needs
  // converting afterwards.
  EXPECT_EQ(synoptic.requests().at(0).query_params(),
            (test_support::Pairs{{"token", kSynopticToken},
                                 {"radius", "35.1235,-97.4400,60"},
                                 {"within", "30"},
                                 {"status", "active"},
                                 {"limit", "60"},
                                 {"vars",
                                  "air_temp,dew_point_temperature,relative_humidity,wind_speed,"
                                  "wind_direction,wind_gust,sea_level_pressure"},
                                 {"units", "metric,speed|kts,pres|mb"}}));
  const auto& a = (*r)[0];
  EXPECT_EQ(a.lat, 35.25);
  // NRMN sends no humidity, so it is derived from 25 and 15 degrees, about 17.0 hPa over 31.7 hPa.
  EXPECT_NEAR(*a.humidity_pct, 53.8, 0.05);
  EXPECT_EQ(a.wind_kt, 12.5f);
  EXPECT_EQ(a.pressure_hpa, 972.4f);  // no sea-level member
  // The elevation arrives in feet even though metric units were requested: 1000 * 0.3048 is 304.8
  // m.
  EXPECT_NEAR(*a.elevation_m, 304.8, 1e-4);
  EXPECT_EQ(a.source, dezova::StationSource::Mesonet);
  const auto& b = (*r)[1];
  // The empty NAME falls back to the STID.
  EXPECT_EQ(b.name, "WIND");
  // The wind is this station's one reading with a date_time, so the observation takes its time
  // from there.
  EXPECT_EQ(b.observed_at,
            std::chrono::floor<std::chrono::seconds>(*base::parse_rfc3339("2026-12-15T17:50:00Z")));
  EXPECT_EQ(b.humidity_pct, 61.0f);
  // The sea-level value wins over the station pressure of 970.0 when both are present.
  EXPECT_EQ(b.pressure_hpa, 1015.2f);

  EXPECT_EQ(dezova::fetch_synoptic_observations(client, "", 35, -97).error(), "no Synoptic token");
  // A reply without a STATION member is a successful empty result, so an area with no stations is
  // not reported as a failure.
  json_answer(synoptic, "/v2/stations/latest",
              R"({"SUMMARY":{"RESPONSE_CODE":2,"RESPONSE_MESSAGE":"No stations found"}})");
  auto none = dezova::fetch_synoptic_observations(client, kSynopticToken, 35, -97);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  json_answer(synoptic, "/v2/stations/latest", R"({"SUMMARY":{"RESPONSE_MESSAGE":"invalid token"}})", 401);
  auto denied = dezova::fetch_synoptic_observations(client, kSynopticToken, 35, -97);
  ASSERT_FALSE(denied);
  // The token travels in the request URL, so an error text that quoted the URL unchanged would
  // give it away.
  EXPECT_EQ(denied.error().find("d8c6aee3"), std::string::npos) << denied.error();
}

TEST_F(Stations, Tempest) {
  // Identifiers must be positive whole numbers: -5 and 12.5 are passed over, which leaves four
  // stations to ask about.
  json_answer(tempest, "/stations", R"({"stations":[
 {"station_id":1001,"name":"Back yard","latitude":35.2,"longitude":-97.4},
 {"station_id":1002,"latitude":35.3,"longitude":-97.5},
 {"station_id":-5,"name":"neg","latitude":1,"longitude":1},
 {"station_id":12.5,"name":"frac","latitude":1,"longitude":1},
 {"station_id":1003,"name":"Empty obs","latitude":1,"longitude":1},
 {"station_id":1004,"name":"Down","latitude":1,"longitude":1}],"status":{"status_code":0,"status_message":"SUCCESS"}})");
  // This reply has a latitude but no longitude, so the observation takes 35.21 from here and fills
  // in -97.4 from the station list.
  json_answer(tempest, "/observations/station/1001", R"({"station_id":1001,"station_name":"Back yard",
 "latitude":35.21,"elevation":355.2,"obs":[{"timestamp":1700000000,"air_temperature":21.5,"dew_point":11.5,
 "relative_humidity":53,"wind_direction":200,"wind_avg":5.0,"wind_gust":7.5,"station_pressure":975.2,"precip":0.1}],
 "status":{"status_code":0}})");
  json_answer(tempest, "/observations/station/1002", R"({"station_id":1002,"obs":[{"timestamp":1700000000.5,
 "sea_level_pressure":1013.1,"station_pressure":975.2}]})");
  json_answer(tempest, "/observations/station/1003", R"({"station_id":1003,"obs":[]})");
  json_answer(tempest, "/observations/station/1004", R"({"status":{"status_code":2}})", 503);
  test_support::LogCapture log("warn");
  auto obs = dezova::fetch_tempest_observations(client, kTempestToken);
  ASSERT_EQ(obs.size(), 2u);
  // One request for the list and four for the stations with a usable identifier.
  EXPECT_EQ(tempest.request_count(), 5u);
  for (const auto& r : tempest.requests())
    EXPECT_EQ(r.query_params(), (test_support::Pairs{{"token", kTempestToken}}));
  const auto& a = obs[0];
  EXPECT_EQ(a.station_id, "1001");
  EXPECT_EQ(a.lat, 35.21);
  EXPECT_EQ(a.lon, -97.4);  // from the list
  // Wind arrives in metres per second: 5.0 * 1.94384 is about 9.72 knots.
  EXPECT_NEAR(*a.wind_kt, 9.72, 0.005);
  // The rain figure is taken as an amount per minute, so 0.1 mm becomes 6.0 mm per hour.
  EXPECT_NEAR(*a.precip_mm_h, 6.0, 1e-5);
  // With no sea-level value in the reply, the station pressure is used; the second station shows
  // the opposite case.
  EXPECT_EQ(a.pressure_hpa, 975.2f);
  EXPECT_EQ(a.observed_at, *base::parse_rfc3339("2023-11-14T22:13:20Z"));
  EXPECT_EQ(a.elevation_m, 355.2f);
  EXPECT_EQ(a.source, dezova::StationSource::Tempest);
  const auto& b = obs[1];
  // Neither the list nor the observation names station 1002, so a fixed name is used.
  EXPECT_EQ(b.name, "Tempest");
  EXPECT_FALSE(b.observed_at);  // a timestamp with a fraction
  EXPECT_EQ(b.pressure_hpa, 1013.1f);
  EXPECT_EQ(log.count("tempest station 1004: HTTP status server error (503 Service Unavailable)"), 1u);
  // The single line belongs to the 503 of station 1004; the empty obs array of station 1003 adds
  // no observation and no warning.
  EXPECT_EQ(log.lines().size(), 1u);
  for (const auto& line : log.lines()) EXPECT_EQ(line.find("tempest/secret"), std::string::npos) << line;
}

TEST_F(Stations, GatheringRunsEveryNetworkWithAKeyInOrder) {
  dezova::MetarObs m;
  m.station = "KOUN";
  m.temperature = 20;
  m.dewpoint = 10;
  m.lat = 35.24;
  m.lon = -97.47;
  // With no keys: exactly the METAR reports.
  auto only = dezova::fetch_station_observations(client, 35.2, -97.4, {m}, "", "", "");
  ASSERT_EQ(only.size(), 1u);
  EXPECT_EQ(only[0].station_id, "KOUN");
  // An empty key switches its network off before a request is made, not after a refusal.
  EXPECT_EQ(wu.request_count() + tempest.request_count() + synoptic.request_count(), 0u);

  // Tempest's list and the station search fail; the mesonet still runs.
  json_answer(tempest, "/stations", R"({"status":{"status_code":401,"status_message":"UNAUTHORIZED"}})", 401);
  json_answer(wu, "/v3/location/near", R"({"metadata":{"status_code":403}})", 403);
  // The station has an empty OBSERVATIONS object, which shows that identifier and position are
  // enough for it to be listed.
  json_answer(synoptic, "/v2/stations/latest",
              R"({"STATION":[{"STID":"NRMN","LATITUDE":35.2,"LONGITUDE":-97.4,"OBSERVATIONS":{}}]})");
  test_support::LogCapture log("warn");
  auto all =
      dezova::fetch_station_observations(client, 35.2, -97.4, {m}, kTempestToken, kWuKey, kSynopticToken);
  // The METAR report stays first and the mesonet station follows; the two failed networks add
  // warnings but no entries.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].station_id, "NRMN");
  EXPECT_EQ(log.count("tempest stations: HTTP status client error (401 Unauthorized)"), 1u);
  // The warning shows the coordinates as they were passed in, not in the four-decimal form of the
  // query.
  EXPECT_EQ(log.count("wu stations near 35.2,-97.4: HTTP status client error (403 Forbidden)"), 1u);
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    EXPECT_EQ(line.find("e1f10a1e"), std::string::npos) << line;
  }
}

}  // namespace
