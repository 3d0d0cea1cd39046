// Buoys, air quality and electric-field readings against loopback services.

#include <cmath>

#include <gtest/gtest.h>

#include "base/clock.hpp"
#include "base/http.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/observations/air_quality.hpp"
#include "dezova/feeds/observations/buoys.hpp"
#include "dezova/feeds/observations/efield.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/log_capture.hpp"

namespace {

using namespace std::chrono;
using test_support::FixtureRequest;
using test_support::FixtureResponse;

std::string surface_extras_fixture(const std::string& name) {
  return test_support::source_fixture("dezova/tests/fixtures/observations/" + name);
}

// Each test gets its own server and client. The server is declared before the client because
// members are initialised in declaration order and options() reads the server's address while the
// client is being built; swapped, it would read a server not yet constructed.
struct Services : ::testing::Test {
  test_support::FixtureServer server;
  base::HttpClient client{options()};
  base::HttpClientOptions options() const {
    base::HttpClientOptions o;
    // Requests to these three services land on the loopback server, so the feed code runs with its
    // real addresses. A feed added to these tests needs its own entry here, or its requests would
    // go out to the network.
    o.rewrites = {{std::string(dezova::service::kBuoyCenter), server.base_url()},
                  {std::string(dezova::service::kAirNow), server.base_url()},
                  {std::string(dezova::service::kElectricField), server.base_url()}};
    return o;
  }
};

std::int64_t unix_seconds(sys_days day, hours h, minutes m) {
  return duration_cast<seconds>((day + h + m).time_since_epoch()).count();
}

// Checks the path from a whitespace-separated row to a station report, with the raw row kept
// beside the converted values. The row of 41001 carries nearly all the unit checks; the later rows
// each bring one special case of longitude, missing wind or date.
TEST(Buoys, TheTableReadIntoStationReports) {
  const auto r = dezova::parse_ndbc_latest_obs(surface_extras_fixture("latest_obs.txt"));
  std::vector<std::string> stations;
  for (const auto& m : r) stations.push_back(m.station);
  // 42040 reports neither wind nor air temperature; FPSN7 has 18 columns.
  ASSERT_EQ(stations,
            (std::vector<std::string>{"41001", "51101", "46026", "KTNP9", "LEAP9", "HOUR4", "NOYR1"}));
  const auto& b = r[0];
  EXPECT_EQ(b.name, "NDBC 41001");
  EXPECT_EQ(b.obs_time, unix_seconds(sys_days(year(2026) / 12 / 15), 5h, 50min));
  EXPECT_EQ(b.raw_text,
            "41001  34.724  -72.317 2026 12 15 05 50 230  7.0  10.0   2.0  9   6.3 180 1015.2 -1.2  18.4  "
            "22.1  15.2   MM"
            "    MM");
  EXPECT_EQ(b.wind_dir, 230.0f);
  // The row gives metres per second and the report knots: 7.0 becomes about 13.61. The exact
  // comparison holds because the expected value is the same float multiplication; the gust of 10.0
  // m/s and the wave height of 2.0 m are compared within a tolerance instead.
  EXPECT_EQ(b.wind_speed, 7.0f * 1.943844f);
  EXPECT_NEAR(*b.wind_gust, 19.44, 0.01);
  EXPECT_NEAR(*b.wave_height_ft, 6.56, 0.01);
  EXPECT_EQ(b.wave_period_s, 9.0f);
  EXPECT_EQ(b.altimeter, 1015.2f);
  EXPECT_EQ(b.temperature, 18.4f);
  // The row has 18.4 for the air, 22.1 for the water and 15.2 for the dewpoint, so this also shows
  // that the water column is not taken by mistake.
  EXPECT_EQ(b.dewpoint, 15.2f);
  EXPECT_EQ(b.elevation, 0.0f);
  EXPECT_EQ(b.flight_category, "");
  // The coordinate is read as a float and then widened. Comparing with the double 34.724 would
  // fail, since the nearest float to it is a slightly different number.
  EXPECT_EQ(b.lat, static_cast<double>(34.724f));
  // Past 180 degrees east the longitude turns west; 180 itself stays.
  EXPECT_EQ(r[1].lon, static_cast<double>(190.0f - 360.0f));
  EXPECT_EQ(r[3].lon, 180.0);
  // No wind speed: 0 kt, with the temperature kept.
  EXPECT_EQ(r[2].wind_speed, 0.0f);
  // An absent direction stays empty while the absent speed above became 0, so a reader can still
  // tell a calm from a measured direction of 0 degrees.
  EXPECT_FALSE(r[2].wind_dir);
  EXPECT_EQ(r[2].temperature, 12.1f);
  EXPECT_FALSE(r[2].wind_gust);
  // 30 February, hour 24 and a missing year give no time; 29 February 2024 is a day.
  EXPECT_FALSE(r[3].obs_time);
  // The day is checked against the calendar of its own year, so 29 February passes in 2024, and
  // 23:59 is the last minute a day can have.
  EXPECT_EQ(r[4].obs_time, unix_seconds(sys_days(year(2024) / 2 / 29), 23h, 59min));
  EXPECT_FALSE(r[5].obs_time);
  EXPECT_FALSE(r[6].obs_time);
  EXPECT_TRUE(dezova::parse_ndbc_latest_obs("#STN LAT LON\n\n").empty());
}

// The kept table lives outside the objects of this test, so it is dropped at the start, against
// leftovers of an earlier test, and again once the requests are counted. The virtual clock moves
// the age of the table without waiting.
TEST_F(Services, BuoyTableDownloadKeptForTenMinutes) {
  dezova::forget_cached_buoys();
  server.file("/data/latest_obs/latest_obs.txt", surface_extras_fixture("latest_obs.txt"));
  base::VirtualClock clock(base::SysTime(sys_days(year(2026) / 12 / 15) + 6h));
  auto r = dezova::cached_ndbc_latest_obs(client, clock);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->size(), 7u);
  EXPECT_EQ(server.requests()[0].header("user-agent"), std::string(dezova::kWeatherUserAgent));
  // One second short of the ten minutes: the table still comes from memory and the request count
  // stays at 1.
  clock.advance(599s);
  r = dezova::cached_ndbc_latest_obs(client, clock);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->size(), 7u);
  EXPECT_EQ(server.request_count(), 1u);
  // At exactly 600 seconds the table has expired and the service is asked again.
  clock.advance(1s);
  server.file("/data/latest_obs/latest_obs.txt", "<html><body>503 Service Unavailable</body></html>");
  r = dezova::cached_ndbc_latest_obs(client, clock);
  // The old table does not stand in for the failed download: the caller gets the error, even
  // though seven stations were held a moment before.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "the buoy centre answered with an HTML page instead of data");
  EXPECT_EQ(server.request_count(), 2u);
  dezova::forget_cached_buoys();

  // Inside the box, bounds included, whichever way its edges come.
  const auto all = dezova::parse_ndbc_latest_obs(surface_extras_fixture("latest_obs.txt"));
  // The corners are given with north before south and east before west. Station 41001, at 34.724
  // and -72.317, lies exactly on one of them, so an exclusive comparison on either axis would lose
  // it.
  const auto in = dezova::buoys_in_box(all, {37.755f, -72.317f, 34.724f, -122.839f});
  ASSERT_EQ(in.size(), 5u);
  EXPECT_EQ(in[0].station, "41001");
  EXPECT_EQ(in[1].station, "46026");
}

// A bad row costs itself and a warning, whereas a reply that is not one complete JSON array fails
// as a whole.
TEST(AirQuality, RowsReadAndOneBadRowSkipped) {
  // The capture has to exist before the reading starts, because the skipped rows are reported only
  // in the log.
  test_support::LogCapture logs("warn");
  const auto r = dezova::read_air_quality(surface_extras_fixture("airnow.json"));
  ASSERT_TRUE(r) << r.error();
  // The category comes from the row when it is a usable one, as with AQI 12 and category 3, and
  // otherwise from the rounded AQI. Rounding comes first: 50.5 becomes 51, which moves the row
  // from category 1 to 2.
  EXPECT_EQ(*r, (std::vector<dezova::AirQualityObs>{
                    {"OZONE", "OKC North", 35.6145, -97.475, 31, 1},
                    {"PM2.5", "OKC North", 35.6145, -97.475, 51, 2},  // 50.5 rounds up
                    {"OZONE", "Norman", 35.2, -97.4, 12, 3},          // the row's own category
                    {"", "", 34.9, -98.3, 301, 6},                    // 7 is no category
                    {"PM2.5", "Lawton", 35.0, -97.0, 300, 5},         // the positional form
                }));
  // The null AQI and the doubled key each cost only their row.
  EXPECT_EQ(logs.count("air quality row 4 skipped: "), 1u);
  EXPECT_EQ(logs.count("air quality row 7 skipped: duplicate field `Parameter`"), 1u) << logs.lines().back();

  // Both sides of each category boundary are listed, so a shift by one in any limit shows up: 50
  // is still 1 and 51 is already 2.
  const std::pair<int, std::uint8_t> categories[] = {{0, 1},   {50, 1},  {51, 2},  {100, 2},
                                                     {101, 3}, {150, 3}, {151, 4}, {200, 4},
                                                     {201, 5}, {300, 5}, {301, 6}};
  for (auto [aqi, category] : categories) EXPECT_EQ(dezova::aqi_category(aqi), category) << aqi;

  // An array without rows is a good answer with nothing in it, and white space around it does no
  // harm.
  EXPECT_TRUE(dezova::read_air_quality(" [ ] \r\n")->empty());
  // An object at the top, text after the array, an array cut short and an HTML page are errors, so
  // that none of them passes for an area without monitors.
  EXPECT_FALSE(dezova::read_air_quality(R"({"Latitude":35})"));
  EXPECT_FALSE(dezova::read_air_quality("[] x"));
  EXPECT_FALSE(dezova::read_air_quality("[{\"AQI\":1"));
  EXPECT_FALSE(dezova::read_air_quality("<html>Forbidden</html>"));
}

TEST_F(Services, AirQualityRequestAndKey) {
  // Half past midnight makes the requested hour span two dates: the window starts at 23 on the
  // 14th and ends at 00 on the 15th.
  const base::UtcTime now = sys_days(year(2026) / 12 / 15) + 30min;
  EXPECT_EQ(
      dezova::air_quality_url("K3Y", -97.5, 35, -96, 36.25, now),
      std::string(dezova::service::kAirNow) +
          "/aq/data/?startDate=2026-12-14T23&endDate=2026-12-15T00&parameters=OZONE,PM25,PM10&BBOX=-97.5000,"
          "35.0000,-96.0000,36.2500&dataType=A&format=application/json&verbose=1&monitorType=2&"
          "includerawconcentrations=0&API_KEY=K3Y");
  server.route("GET", "/aq/data/", [](const FixtureRequest&) {
    return FixtureResponse{401,
                           {{"Content-Type", "application/json"}},
                           R"({"WebServiceError":[{"Message":"Invalid API key"}]})"};
  });
  const std::string key = "0F3A9C2E-77B1-4D6A-9E2B-5C8D1A4F6E03";
  // Captured from debug level up, so that the search for the key below also covers the most
  // talkative lines.
  test_support::LogCapture logs("debug");
  auto r = dezova::fetch_air_quality(client, key, -97.5, 35, -96, 36.25, now);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("401"), std::string::npos) << r.error();
  // The key travels in the query of the address, and a message quoting that address would show it
  // to whoever reads the error or the log.
  EXPECT_EQ(r.error().find(key), std::string::npos) << r.error();
  for (const auto& line : logs.lines()) EXPECT_EQ(line.find(key), std::string::npos) << line;
  ASSERT_EQ(server.request_count(), 1u);
  // The server did receive the whole key, so its absence from the messages is not due to its never
  // having been sent.
  EXPECT_EQ(server.requests()[0].query_param("API_KEY"), key);
  // A key that would add query members of its own is not sent.
  r = dezova::fetch_air_quality(client, "abc&format=text/csv", -97.5, 35, -96, 36.25, now);
  ASSERT_FALSE(r);
  // The count is still 1: the key with an ampersand was refused before a request was made.
  EXPECT_EQ(server.request_count(), 1u);
}

TEST(FieldMill, ReadingsOfTheFeed) {
  const auto one = dezova::read_field_mill_json(R"([{"kvm":1.5,"time":1700000000}])");
  ASSERT_TRUE(one) << one.error();
  // 1700000000 seconds after the epoch is 14 November 2023, 22:13:20 UTC.
  const base::UtcTime at = sys_days(year(2023) / 11 / 14) + 22h + 13min + 20s;
  EXPECT_EQ(*one, (std::vector<dezova::FieldMillReading>{{at, 1.5f}}));
  // A single object is read like an array with one element.
  EXPECT_EQ(*dezova::read_field_mill_json(R"({"kvm":1.5,"time":1700000000})"), *one);
  const auto mixed =
      dezova::read_field_mill_json(R"([{"kv_per_m":"high","kvm":2,"timestamp":"2024-05-01T12:00:00-05:00"},)"
                                   R"({"field":3,"time":1.5e9,"timestamp":1700000000},)"
                                   R"({"field":-0.25,"time":"2024-05-01 18:30:00.5Z"},)"
                                   R"(7,{"kvm":1},{"kvm":4,"time":"yesterday"}])");
  ASSERT_TRUE(mixed) << mixed.error();
  // Two of six elements survive. In the first, "high" is no number, so kvm supplies the 2, and
  // 12:00 at -05:00 is 17:00 UTC. In the third a space replaces the T and .5 becomes 500 ms. The
  // element with time 1.5e9 is dropped although its timestamp would read; the bare 7, the missing
  // time and "yesterday" are dropped too.
  EXPECT_EQ(*mixed, (std::vector<dezova::FieldMillReading>{
                        {sys_days(year(2024) / 5 / 1) + 17h, 2.0f},
                        {sys_days(year(2024) / 5 / 1) + 18h + 30min + 500ms, -0.25f},
                    }));
  // A wrapped list, text that is no JSON and an empty array end in the same error, so a caller
  // never gets a success without readings.
  for (const char* text : {R"({"readings":[{"kvm":1.5,"time":1700000000}]})", "not json", "[]"})
    EXPECT_EQ(dezova::read_field_mill_json(text).error(), "no readings in the field-mill response") << text;
}

TEST_F(Services, FieldMillAddressesFromTheSettings) {
  server.file("/mill.json", R"({"kvm":0.8,"time":1797314400})");
  auto r = dezova::fetch_field_mill_json(client, server.base_url() + "/mill.json");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->at(0).kv_per_m, 0.8f);
  // The address comes from the settings, so its scheme is checked before anything is fetched; the
  // empty text fails the same check.
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/mill.json", "gopher://x", ""}) {
    r = dezova::fetch_field_mill_json(client, url);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "field-mill address must be an http or https address") << url;
  }
  // Just the first, good address reached the server.
  EXPECT_EQ(server.request_count(), 1u);
}

TEST_F(Services, ElectricFieldPageAndInterpolation) {
  server.file("/ppefmL", surface_extras_fixture("ppef.html"));
  const auto t = dezova::fetch_ppef_page_readings(client);
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(t->longitudes, (std::vector<double>{0, 90, 180, 270}));
  ASSERT_EQ(t->rows.size(), 3u);
  const dezova::PpefTime day = sys_days(year(2026) / 12 / 15);
  EXPECT_EQ(t->rows[0].time, day + 5h + 40min);
  EXPECT_EQ(t->rows[0].values, (std::vector<float>{0.12f, 0.30f, -0.05f, 0.21f}));
  // A gap in a row becomes NaN instead of being left out, which keeps the later values under their
  // own longitudes. It needs isnan because NaN compares unequal even to itself.
  EXPECT_TRUE(std::isnan(t->rows[1].values[1]));
  EXPECT_EQ(t->rows[2].values, (std::vector<float>{1, 2, 3, 4}));

  // The last row holds 1, 2, 3, 4 at 0, 90, 180 and 270 degrees. 45 lies midway between 1 and 2,
  // giving 1.5. -45 is the same place as 315, midway between the 4 at 270 and the 1 at 360, giving
  // 2.5. 720 is two full turns and gives the value at 0.
  const std::pair<double, float> at[] = {{45, 1.5f},  {-45, 2.5f}, {90, 2.0f},
                                         {315, 2.5f}, {720, 1.0f}, {270, 4.0f}};
  for (auto [lon, value] : at) {
    const auto v = dezova::interpolate_latest_at_longitude(*t, lon);
    ASSERT_TRUE(v) << lon;
    EXPECT_EQ(v->first, day + 5h + 50min);
    EXPECT_FLOAT_EQ(v->second, value) << lon;
  }
  auto odd = *t;
  odd.longitudes.pop_back();
  // Three longitudes against four values: the columns can no longer be matched, so there is no
  // answer.
  EXPECT_FALSE(dezova::interpolate_latest_at_longitude(odd, 45));
  odd.longitudes = {10};
  odd.rows.back().values = {1};
  // One column is too few to interpolate, even when asked for at its own longitude.
  EXPECT_FALSE(dezova::interpolate_latest_at_longitude(odd, 10));
  // The newest row with a gap: no value next to it, the value on a column.
  auto gap = *t;
  gap.rows.back().values[1] = NAN;
  EXPECT_FALSE(dezova::interpolate_latest_at_longitude(gap, 45));
  // Longitude 0 sits on a column with a value, so the NaN at 90 must not leak into the result
  // through a weight of zero.
  EXPECT_EQ(dezova::interpolate_latest_at_longitude(gap, 0)->second, 1.0f);

  // Without a header the rows still count; without rows the page is an error.
  const auto no_header = dezova::read_ppef_page("2024 05 01 12 30 1.0 2.0 3.0 4.0");
  ASSERT_TRUE(no_header);
  EXPECT_TRUE(no_header->longitudes.empty());
  EXPECT_EQ(no_header->rows[0].time, dezova::PpefTime(sys_days(year(2024) / 5 / 1) + 12h + 30min));
  server.file("/ppefmL", "<html><body>Service down</body></html>");
  EXPECT_EQ(dezova::fetch_ppef_page_readings(client).error(), "PPEF page carried no data rows");
}

}  // namespace
