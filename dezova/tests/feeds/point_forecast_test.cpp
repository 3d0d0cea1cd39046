// The point forecast against loopback stand-ins for the weather service API
// and the open weather-model API, with replies in their own forms, on a fixed
// clock.

#include "dezova/feeds/point_forecast.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "base/clock.hpp"
#include "dezova/feeds/feed.hpp"
#include "test-support/http_server.hpp"
#include "test-support/log_capture.hpp"

namespace {

using dezova::ForecastPeriod;
using namespace std::chrono;

// Both values need padding to four decimals in a request, 35.2 to 35.2000 and -97.44 to -97.4400,
// so the paths below also check the formatting.
constexpr double kPointForecastLat = 35.2, kPointForecastLon = -97.44;
// The /nws prefix comes from the client's rewrites and marks the request as meant for the weather
// service.
const std::string kPointsPath = "/nws/points/35.2000,-97.4400";

// Builds a UTC time from calendar parts at whole-second precision, the form in which the expected
// start times are compared.
sys_seconds utc(int y, unsigned m, unsigned d, int h = 0, int min = 0, int s = 0) {
  return sys_days(year(y) / month(m) / day(d)) + hours(h) + minutes(min) + seconds(s);
}

// Status and body can be chosen freely while the content type stays that of GeoJSON, as for the
// service's replies.
test_support::FixtureResponse geo_json(std::string body, int status = 200) {
  return {status, {{"Content-Type", "application/geo+json"}}, std::move(body)};
}

// The argument is pasted between the braces of "properties", so it must be a list of members
// without braces and without a trailing comma. Everything around it stays the same from test to
// test.
std::string points_reply(std::string properties) {
  return R"({"@context":["https://geojson.org/geojson-ld/geojson-context.jsonld"],)"
         R"("id":"https://api.weather.gov/points/35.2,-97.44","type":"Feature",)"
         R"("geometry":{"type":"Point","coordinates":[-97.44,35.2]},"properties":{)" +
         properties + "}}";
}

// The links are absolute public addresses, as the fetcher has to follow what the reply names. The
// client's rewrites lead them back to the loopback server.
const std::string kOunProperties =
    R"("@id":"https://api.weather.gov/points/35.2,-97.44","cwa":"OUN",)"
    R"("forecastOffice":"https://api.weather.gov/offices/OUN","gridId":"OUN","gridX":41,"gridY":33,)"
    R"("forecast":"https://api.weather.gov/gridpoints/OUN/41,33/forecast",)"
    R"("forecastHourly":"https://api.weather.gov/gridpoints/OUN/41,33/forecast/hourly",)"
    R"("observationStations":"https://api.weather.gov/gridpoints/OUN/41,33/stations")";

// The two periods cover the cases that matter to the reader: a wind range against a single speed,
// night against day, and a precipitation chance of 40 against null. The times carry an offset of
// -05:00, so the reader must convert them.
const std::string kForecastReply = R"({"type":"Feature","properties":{"units":"us",
  "generatedAt":"2024-06-14T20:31:02+00:00","periods":[
  {"number":1,"name":"Tonight","startTime":"2024-06-14T19:00:00-05:00","endTime":"2024-06-15T06:00:00-05:00",
   "isDaytime":false,"temperature":68,"temperatureUnit":"F","probabilityOfPrecipitation":{"unitCode":"wmoUnit:percent","value":40},
   "windSpeed":"10 to 15 mph","windDirection":"SSE","shortForecast":"Chance Showers And Thunderstorms",
   "detailedForecast":"A chance of showers and thunderstorms."},
  {"number":2,"name":"Saturday","startTime":"2024-06-15T06:00:00-05:00","endTime":"2024-06-15T18:00:00-05:00",
   "isDaytime":true,"temperature":91,"temperatureUnit":"F","probabilityOfPrecipitation":{"unitCode":"wmoUnit:percent","value":null},
   "windSpeed":"15 mph","windDirection":"S","shortForecast":"Sunny","detailedForecast":"Sunny."}]}})";

const std::string kHourlyReply = R"({"type":"Feature","properties":{"units":"us","periods":[
  {"number":1,"name":"","startTime":"2024-06-14T15:00:00-05:00","isDaytime":true,"temperature":84,
   "probabilityOfPrecipitation":{"unitCode":"wmoUnit:percent","value":12},"windSpeed":"9 mph","windDirection":"SSE",
   "shortForecast":"Mostly Sunny"}]}})";

// One daily block of three UTC days and an hourly block around 14:00 UTC on 15 June 2024.
const std::string kOpenMeteoReply = R"({"latitude":35.2,"longitude":-97.44,"generationtime_ms":0.12,
  "utc_offset_seconds":0,"timezone":"GMT","timezone_abbreviation":"GMT","elevation":357.0,
  "hourly_units":{"time":"unixtime","temperature_2m":"°F"},
  "hourly":{"time":[1718456400,1718460000,1718463600,1718467200],
    "temperature_2m":[80.1,82.3,84.0,null],"precipitation_probability":[0,5,300,-5],
    "wind_speed_10m":[10.0,13.5,null],"wind_direction_10m":[null,191.0,200.0,210.0]},
  "daily_units":{"time":"unixtime"},
  "daily":{"time":[1718409600,1718496000,1718582400],
    "temperature_2m_max":[88.5,null],"precipitation_probability_max":[47,null],
    "weather_code":[2,null,99],"wind_speed_10m_max":[12.5,null,7.6],"wind_direction_10m_dominant":[11.25,90]}})";

// GoogleTest builds a new object for each test, so routes, logged requests and clock changes do
// not leak from one test to the next. Addresses are rewritten by service to different path
// prefixes on one server, which lets a test tell from the path alone which service was asked.
class PointForecast : public ::testing::Test {
 protected:
  // Must stay ahead of the client: members are initialised in order of declaration, and options()
  // already asks the server for its address.
  test_support::FixtureServer server;
  base::HttpClient client{options()};
  // Twenty minutes past the hour, so the 13:00 entry of the hourly reply is 80 minutes old and the
  // 14:00 entry 20 minutes old. The tests of the hourly cut-off rest on this.
  base::VirtualClock clock{base::SysTime(utc(2024, 6, 15, 14, 20))};

  // Runs during the construction of the client, so it may use the server but not members declared
  // after the client.
  base::HttpClientOptions options() const {
    base::HttpClientOptions o;
    o.user_agent = "gustline-test";
    // The last two entries have no routes behind them. They exist so that a request to a foreign
    // host or over plain http would land on this server and show up in its log under a prefix of
    // its own.
    o.rewrites = {{"https://api.weather.gov", server.base_url() + "/nws"},
                  {"https://api.open-meteo.com", server.base_url() + "/om"},
                  {"https://elsewhere.example", server.base_url() + "/elsewhere"},
                  {"http://api.weather.gov", server.base_url() + "/plain"}};
    return o;
  }
  // The handler owns the body and returns a copy per request, so one route can serve repeated
  // fetches. Calling this again replaces the reply.
  void serve_open_meteo(std::string body, int status = 200) {
    server.route("GET", "/om/v1/forecast",
                 [body = std::move(body), status](const test_support::FixtureRequest&) {
                   return test_support::FixtureResponse{
                       status, {{"Content-Type", "application/json; charset=utf-8"}}, body};
                 });
  }
  // The path is given as the service knows it; the /nws prefix is added here and must not be
  // passed in.
  void serve_nws(const std::string& path, std::string body, int status = 200) {
    server.route("GET", "/nws" + path, [body = std::move(body), status](const test_support::FixtureRequest&) {
      return geo_json(body, status);
    });
  }
  void serve_ok_forecasts() {
    serve_nws("/gridpoints/OUN/41,33/forecast", kForecastReply);
    serve_nws("/gridpoints/OUN/41,33/forecast/hourly", kHourlyReply);
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests()) out.push_back(r.path);
    return out;
  }
  // The comparison yields a bool, which adds 0 or 1, so the sum is the number of matching
  // requests.
  std::size_t requests_under(std::string_view prefix) const {
    std::size_t n = 0;
    for (const auto& r : server.requests()) n += r.path.starts_with(prefix);
    return n;
  }
};

TEST(WeatherCodes, TextOfEachCode) {
  // The gaps between known codes are as important as the codes. 46 lies between the two fog codes
  // and 79 just below the showers, yet both must give empty text and not that of a neighbour.
  // Negative and very large codes behave the same way.
  const std::pair<int, const char*> cases[] = {{0, "Clear"},
                                               {1, "Mainly Clear"},
                                               {2, "Partly Cloudy"},
                                               {3, "Overcast"},
                                               {45, "Fog"},
                                               {48, "Fog"},
                                               {51, "Light Drizzle"},
                                               {53, "Drizzle"},
                                               {55, "Heavy Drizzle"},
                                               {56, "Freezing Drizzle"},
                                               {57, "Freezing Drizzle"},
                                               {61, "Light Rain"},
                                               {63, "Rain"},
                                               {65, "Heavy Rain"},
                                               {66, "Freezing Rain"},
                                               {67, "Freezing Rain"},
                                               {71, "Light Snow"},
                                               {73, "Snow"},
                                               {75, "Heavy Snow"},
                                               {77, "Snow Grains"},
                                               {80, "Light Showers"},
                                               {81, "Showers"},
                                               {82, "Heavy Showers"},
                                               {85, "Light Snow Showers"},
                                               {86, "Snow Showers"},
                                               {95, "Thunderstorms"},
                                               {96, "Thunderstorms With Hail"},
                                               {99, "Thunderstorms With Hail"},
                                               {4, ""},
                                               {44, ""},
                                               {46, ""},
                                               {52, ""},
                                               {60, ""},
                                               {79, ""},
                                               {94, ""},
                                               {98, ""},
                                               {100, ""},
                                               {-1, ""},
                                               {2147483647, ""}};
  for (const auto& [code, text] : cases) EXPECT_EQ(dezova::weather_code_text(code), text) << code;
}

TEST(WeatherCodes, CompassPoints) {
  // A point spans 22.5 degrees, centred on its heading, and a boundary belongs to the next one:
  // 11.25 / 22.5 = 0.5 rounds up to NNE. At 348.75 the quotient 15.5 rounds to 16 and wraps to N.
  // Negative headings are not wrapped, since -20 gives N where 340 would be NNW. For 1e30 the
  // expected NNW is index 15, which a saturated 2^n - 1 leaves modulo 16.
  const std::pair<double, const char*> cases[] = {
      {0, "N"},   {11.25, "NNE"},      {11.24, "N"},   {45, "NE"},    {90, "E"},
      {191, "S"}, {225, "SW"},         {337.5, "NNW"}, {348.75, "N"}, {360, "N"},
      {-20, "N"}, {std::nan(""), "N"}, {1e30, "NNW"}};
  for (const auto& [deg, point] : cases) EXPECT_EQ(dezova::compass_point(deg), point) << deg;
}

TEST(NwsPeriods, FieldsOfEachPeriod) {
  const auto periods = dezova::parse_nws_forecast_periods(kForecastReply);
  ASSERT_TRUE(periods) << periods.error();
  ASSERT_EQ(periods->size(), 2u);
  const auto& p = (*periods)[0];
  EXPECT_EQ(p.name, "Tonight");
  EXPECT_EQ(p.short_forecast, "Chance Showers And Thunderstorms");
  EXPECT_EQ(p.start_time, utc(2024, 6, 15, 0));  // 19:00 at -05:00
  EXPECT_EQ(p.temperature, 68.0f);
  EXPECT_EQ(p.precip_probability, 40);
  // The text is the direction followed by the speed as sent, while the numeric fields are derived
  // separately.
  EXPECT_EQ(p.wind, "SSE 10 to 15 mph");
  // The upper end of a range counts, so "10 to 15 mph" gives 15.
  EXPECT_EQ(p.wind_speed, 15.0f);
  // SSE is the seventh point after north: 7 * 22.5 = 157.5.
  EXPECT_EQ(p.wind_direction, 157.5f);
  EXPECT_FALSE(p.is_daytime);
  // A null chance means unknown and stays apart from a forecast of 0 %.
  EXPECT_EQ((*periods)[1].precip_probability, std::nullopt);
  EXPECT_TRUE((*periods)[1].is_daytime);
}

TEST(NwsPeriods, LenientFields) {
  // The element holds the members under test, and the remaining fields are what the parser must
  // make of them. An empty optional means that the value has to be absent.
  struct Case {
    const char* element;
    std::string wind;
    std::optional<float> speed, direction;
    std::optional<std::uint8_t> chance;
  };
  // Text and numbers follow different rules. The wind text repeats the direction untouched, so "
  // nnw " leaves two blanks before the speed, while the lookup in degrees trims and ignores case.
  // "7.5 mph" reads as 7 without its decimals. A direction without a usable speed text leaves the
  // wind text empty but still sets the degrees. A fractional or negative chance counts as missing.
  const Case cases[] = {
      {R"("windSpeed":"10 to 20 mph","windDirection":"sw")", "sw 10 to 20 mph", 20.0f, 225.0f, {}},
      {R"("windSpeed":"Calm","windDirection":"")", "Calm", {}, {}, {}},
      {R"("windSpeed":"7.5 mph","windDirection":" nnw ")", " nnw  7.5 mph", 7.0f, 337.5f, {}},
      {R"("windDirection":"E")", "", {}, 90.0f, {}},
      {R"("windSpeed":5,"windDirection":"Variable")", "", {}, {}, {}},
      {R"("probabilityOfPrecipitation":{"value":40})", "", {}, {}, 40},
      {R"("probabilityOfPrecipitation":{"value":0})", "", {}, {}, 0},
      {R"("probabilityOfPrecipitation":{"value":null})", "", {}, {}, {}},
      {R"("probabilityOfPrecipitation":{"value":12.5})", "", {}, {}, {}},
      {R"("probabilityOfPrecipitation":{"value":-5})", "", {}, {}, {}},
      // A value past 255 stays at the top, not its low eight bits (300 would read 44).
      {R"("probabilityOfPrecipitation":{"value":300})", "", {}, {}, 255},
  };
  for (const auto& c : cases) {
    // The start time is included in every case because an element without one is skipped. The
    // comma after it means that the element under test must not be empty.
    const std::string text =
        std::string(R"({"properties":{"periods":[{"startTime":"2024-06-15T06:00:00Z",)") + c.element + "}]}}";
    const auto periods = dezova::parse_nws_forecast_periods(text);
    ASSERT_TRUE(periods) << c.element;
    ASSERT_EQ(periods->size(), 1u) << c.element;
    const auto& p = periods->front();
    EXPECT_EQ(p.wind, c.wind) << c.element;
    EXPECT_EQ(p.wind_speed, c.speed) << c.element;
    EXPECT_EQ(p.wind_direction, c.direction) << c.element;
    EXPECT_EQ(p.precip_probability, c.chance) << c.element;
    // A missing temperature is NaN, which is unequal even to itself, so it needs isnan and not a
    // comparison.
    EXPECT_TRUE(std::isnan(p.temperature)) << c.element;
    // Daytime is the default when the reply does not say.
    EXPECT_TRUE(p.is_daytime) << c.element;
    EXPECT_EQ(p.name, "") << c.element;
  }
}

TEST(NwsPeriods, SkippedElementsAndErrors) {
  // An element needs a start time that parses. "Saturday", a missing field, the bare number 7 and
  // a numeric time each drop just that element, and the good ones before and after them remain.
  const auto periods = dezova::parse_nws_forecast_periods(
      R"({"properties":{"periods":[{"startTime":"2024-06-15T06:00:00Z","name":"A"},
         {"startTime":"Saturday","name":"B"},{"name":"C"},7,{"startTime":5},
         {"startTime":"2024-06-15T18:00:00+02:00","name":"D","isDaytime":"no"}]}})");
  ASSERT_TRUE(periods);
  ASSERT_EQ(periods->size(), 2u);
  EXPECT_EQ((*periods)[0].name, "A");
  EXPECT_EQ((*periods)[1].name, "D");
  // 18:00 at +02:00 is 16:00 UTC; the offset is subtracted, not ignored.
  EXPECT_EQ((*periods)[1].start_time, utc(2024, 6, 15, 16));
  // The text "no" is not a boolean, so the default applies instead of a guess at its meaning.
  EXPECT_TRUE((*periods)[1].is_daytime);

  // An empty array is a valid forecast with no periods, unlike the texts below, where the array
  // itself is missing or the root has another shape.
  EXPECT_EQ(dezova::parse_nws_forecast_periods(R"({"properties":{"periods":[]}})")->size(), 0u);
  for (const char* text : {R"({"properties":{}})", R"({"properties":{"periods":{}}})", "[]", "{}"})
    EXPECT_EQ(dezova::parse_nws_forecast_periods(text).error(), "forecast has no periods") << text;
  // The position is part of the message. In the second text the closing brace is character 29 and
  // the blank 30, so the stray x is reported at column 31; empty text has no character to point at
  // and gives column 0.
  const std::pair<const char*, const char*> broken[] = {
      {"<html>", "not valid JSON: expected value at line 1 column 1"},
      {R"({"properties":{"periods":[]}} x)", "not valid JSON: trailing characters at line 1 column 31"},
      {"", "not valid JSON: EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& [text, error] : broken) {
    const auto r = dezova::parse_nws_forecast_periods(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error(), error) << text;
  }
}

// Exercises the cursor behind the hourly list without a server. Values belong together by their
// position in parallel arrays, and these may be shorter than the list of times.
TEST(OpenMeteoHourly, PeriodsFromThePositions) {
  dezova::OpenMeteoHourly s;
  const std::int64_t t0 = utc(2024, 6, 15, 12).time_since_epoch().count();
  // The second slot has no time. If it were removed without its values, the later hours would take
  // the numbers of the hour before.
  s.times = {t0, std::nullopt, t0 + 7200, t0 + 10800};
  s.temperature = {70, 71, 72, 73};
  s.wind_speed = {5, 6, 7};
  s.wind_direction = {348.75, 90, std::nan("")};
  // Two entries against four times: positions 2 and 3 lie past the end and have to read as
  // missing.
  s.precip_probability = {1, 2};
  s.now = t0 + 5400;  // 13:30: 12:00 is 90 minutes old, 14:00 in the future
  // The call passes over the entry that is too old and the one without a time, returns position 2
  // and leaves the cursor behind it.
  const auto a = dezova::next_hourly_period(s);
  ASSERT_TRUE(a);
  // The slot without a time takes its values with it.
  EXPECT_EQ(a->start_time, utc(2024, 6, 15, 14));
  EXPECT_EQ(a->temperature, 72.0f);
  EXPECT_EQ(a->wind, "7 mph");  // a null direction is no direction
  // Position 2 is past the end of the two chances, so the value is absent, not an error.
  EXPECT_EQ(a->precip_probability, std::nullopt);
  EXPECT_EQ(a->name, "");
  EXPECT_EQ(a->short_forecast, "");
  // The next call carries on at position 3, which has a temperature but no wind entry.
  const auto b = dezova::next_hourly_period(s);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->temperature, 73.0f);
  EXPECT_EQ(b->wind, "");
  EXPECT_EQ(b->wind_speed, std::nullopt);
  // With the times used up the result is empty, which is how a caller knows that it can stop.
  EXPECT_FALSE(dezova::next_hourly_period(s));

  // Moving the cursor back starts the list again; otherwise the exhausted state would persist
  // whatever the clock says.
  s.next = 0;
  s.now = t0 + 1800;  // 30 minutes past the first entry: it counts
  EXPECT_EQ(dezova::next_hourly_period(s)->wind, "N 5 mph");
}

TEST_F(PointForecast, OpenMeteoRequestAndPeriods) {
  serve_open_meteo(kOpenMeteoReply);
  const auto f = dezova::fetch_openmeteo_forecast(client, kPointForecastLat, kPointForecastLon, clock);
  ASSERT_TRUE(f) << f.error();
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& req = requests.front();
  // The whole target is compared, so the units, the time format and the order of the requested
  // fields are fixed. The reader depends on them: it expects Unix times, Fahrenheit and miles per
  // hour, and does not convert.
  EXPECT_EQ(
      req.target,
      "/om/v1/forecast?latitude=35.2000&longitude=-97.4400&temperature_unit=fahrenheit&wind_speed_unit=mph"
      "&timeformat=unixtime&timezone=UTC&hourly=temperature_2m,precipitation_probability,wind_speed_10m,"
      "wind_direction_10m&daily=temperature_2m_max,precipitation_probability_max,weather_code,"
      "wind_speed_10m_max,wind_direction_10m_dominant&forecast_days=7");
  // The client's own agent is sent here, whereas requests to the weather service carry a different
  // one.
  EXPECT_EQ(req.header("user-agent"), "gustline-test");
  EXPECT_EQ(f->source, "Open-Meteo");

  // One period per entry in the list of times, even though several value arrays are shorter.
  ASSERT_EQ(f->periods.size(), 3u);
  const auto& sat = f->periods[0];
  // The name is the weekday of the UTC date; 15 June 2024 was a Saturday.
  EXPECT_EQ(sat.name, "Saturday");
  EXPECT_EQ(sat.start_time, utc(2024, 6, 15));
  EXPECT_EQ(sat.short_forecast, "Partly Cloudy");
  EXPECT_EQ(sat.temperature, 88.5f);
  EXPECT_EQ(sat.precip_probability, 47);
  EXPECT_EQ(sat.wind, "NNE 12 mph");  // 12.5 rounds to even
  EXPECT_EQ(sat.wind_speed, 12.5f);
  EXPECT_EQ(sat.wind_direction, 11.25f);
  EXPECT_TRUE(sat.is_daytime);
  // Nulls are missing values: no "Clear", no 0 %, no "NaN mph".
  const auto& sun = f->periods[1];
  EXPECT_EQ(sun.name, "Sunday");
  EXPECT_EQ(sun.short_forecast, "");
  EXPECT_TRUE(std::isnan(sun.temperature));
  EXPECT_EQ(sun.precip_probability, std::nullopt);
  EXPECT_EQ(sun.wind_speed, std::nullopt);
  // The direction survives on its own, while the text needs a speed and stays empty.
  EXPECT_EQ(sun.wind_direction, 90.0f);
  EXPECT_EQ(sun.wind, "");
  const auto& mon = f->periods[2];
  EXPECT_EQ(mon.name, "Monday");
  EXPECT_EQ(mon.short_forecast, "Thunderstorms With Hail");
  EXPECT_TRUE(std::isnan(mon.temperature));
  // The array ends after two values, so the third day reads past its end and gets no chance, just
  // as it would with a null.
  EXPECT_EQ(mon.precip_probability, std::nullopt);
  // 7.6 rounds to 8. The direction array has two entries, so the text for the third day begins
  // with the speed.
  EXPECT_EQ(mon.wind, "8 mph");
  EXPECT_EQ(mon.wind_direction, std::nullopt);

  // Now is 14:20: the 13:00 hour is left out, 14:00 is the first.
  ASSERT_EQ(f->hourly.size(), 3u);
  // The list starts at position 1 of the hourly arrays, so the values checked here are the second
  // of each: 82.3, 5, 13.5 and 191 degrees, which is S.
  EXPECT_EQ(f->hourly[0].start_time, utc(2024, 6, 15, 14));
  EXPECT_EQ(f->hourly[0].temperature, 82.3f);
  EXPECT_EQ(f->hourly[0].precip_probability, 5);
  EXPECT_EQ(f->hourly[0].wind, "S 14 mph");  // 13.5 rounds to even
  EXPECT_EQ(f->hourly[1].temperature, 84.0f);
  // 300 does not fit the one-byte field and stops at its maximum of 255.
  EXPECT_EQ(f->hourly[1].precip_probability, 255);
  EXPECT_EQ(f->hourly[1].wind, "");
  EXPECT_EQ(f->hourly[1].wind_speed, std::nullopt);
  EXPECT_EQ(f->hourly[1].wind_direction, 200.0f);
  // The last chance is -5, which is raised to 0. The weather service reader treats the same number
  // as missing instead.
  EXPECT_EQ(f->hourly[2].precip_probability, 0);
  EXPECT_TRUE(std::isnan(f->hourly[2].temperature));
  EXPECT_EQ(f->hourly[2].start_time, utc(2024, 6, 15, 16));

  // At exactly 14:00 the 13:00 entry is 60 minutes old and still counts. Together with the 80
  // minutes above, this places the limit at one hour with the boundary included.
  clock.set(base::SysTime(utc(2024, 6, 15, 14)));
  const auto at_two = dezova::fetch_openmeteo_forecast(client, kPointForecastLat, kPointForecastLon, clock);
  ASSERT_TRUE(at_two);
  ASSERT_EQ(at_two->hourly.size(), 4u);
  EXPECT_EQ(at_two->hourly[0].start_time, utc(2024, 6, 15, 13));
  EXPECT_EQ(at_two->hourly[0].temperature, 80.1f);
  EXPECT_EQ(at_two->hourly[0].wind, "10 mph");  // a null direction is no direction, not north
  EXPECT_EQ(at_two->hourly[0].wind_direction, std::nullopt);
}

TEST_F(PointForecast, OpenMeteoValueTables) {
  // Bad times stand at positions 1 and 3, a fraction and a text, so positions 0, 2 and 4 are left.
  // The values differ at each position, which makes a shift between times and values show up at
  // once.
  serve_open_meteo(R"({"daily":{"time":[1718409600,1718409600.5,1718582400,"1718668800",1718755200],
    "weather_code":[3.9,1,4,2,-1],"temperature_2m_max":[1,2,3,4,5],
    "precipitation_probability_max":[-5,1,300,2,47.9]}})");
  const auto f = dezova::fetch_openmeteo_forecast(client, kPointForecastLat, kPointForecastLon, clock);
  ASSERT_TRUE(f) << f.error();
  // Times that are no whole number give no period and take their values along.
  ASSERT_EQ(f->periods.size(), 3u);
  // The code 3.9 is cut to 3 and not rounded to 4, which has no text.
  EXPECT_EQ(f->periods[0].short_forecast, "Overcast");
  EXPECT_EQ(f->periods[0].precip_probability, 0);
  EXPECT_EQ(f->periods[1].name, "Monday");
  EXPECT_EQ(f->periods[1].temperature, 3.0f);
  // Code 4 is unknown, and the period stays with an empty description.
  EXPECT_EQ(f->periods[1].short_forecast, "");
  EXPECT_EQ(f->periods[1].precip_probability, 255);
  EXPECT_EQ(f->periods[2].temperature, 5.0f);
  // 47.9 is cut to 47. The weather service reader, in contrast, drops a chance with a fraction.
  EXPECT_EQ(f->periods[2].precip_probability, 47);
  EXPECT_EQ(f->periods[2].wind, "");
  // A reply without an hourly block is still a complete forecast.
  EXPECT_TRUE(f->hourly.empty());
}

TEST_F(PointForecast, OpenMeteoFailures) {
  // An empty error text marks a case that must succeed, and the loop below branches on it.
  struct Case {
    int status;
    std::string body;
    std::string error;  // empty: success
  };
  // A textual reason in a 200 reply is the service's own refusal and becomes the error, whereas a
  // numeric one is ignored. "daily" must be present at the root under that exact name, but its
  // type is not checked: a text there merely gives no periods. For 400 and 503 the status decides
  // and the body is not quoted, and the address in the message lacks the query.
  const Case cases[] = {
      {200, R"({"error":true,"reason":"Latitude must be in range of -90 to 90°. Given: 135.2.","daily":{}})",
       "open-meteo: Latitude must be in range of -90 to 90°. Given: 135.2."},
      {200, R"({"reason":5,"daily":{}})", ""},
      {200, R"({"daily":"none"})", ""},
      {200, R"([{"daily":{}}])", "no daily forecast in response"},
      {200, R"({"hourly":{"time":[1718456400]}})", "no daily forecast in response"},
      {200, R"({"Daily":{}})", "no daily forecast in response"},
      {400, R"({"error":true,"reason":"Cannot initialize WeatherVariable from invalid String value"})",
       "HTTP status client error (400 Bad Request) for url (https://api.open-meteo.com/v1/forecast)"},
      {503, "<html><body>Service Unavailable</body></html>",
       "HTTP status server error (503 Service Unavailable) for url (https://api.open-meteo.com/v1/forecast)"},
  };
  for (const auto& c : cases) {
    // The route is replaced on each pass, so the cases do not affect one another.
    serve_open_meteo(c.body, c.status);
    const auto f = dezova::fetch_openmeteo_forecast(client, kPointForecastLat, kPointForecastLon, clock);
    if (c.error.empty()) {
      ASSERT_TRUE(f) << c.body << ": " << f.error();
      EXPECT_TRUE(f->periods.empty());
      EXPECT_TRUE(f->hourly.empty());
    } else {
      ASSERT_FALSE(f) << c.body;
      EXPECT_EQ(f.error(), c.error) << c.body;
    }
  }
  serve_open_meteo(R"({"daily":{}} trailing)");
  const auto trailing = dezova::fetch_openmeteo_forecast(client, kPointForecastLat, kPointForecastLon, clock);
  ASSERT_FALSE(trailing);
  // The object ends at character 12 and a blank follows, which puts the first stray letter at
  // column 14.
  EXPECT_EQ(trailing.error(), "not valid JSON: trailing characters at line 1 column 14");
}

// The ordinary course: look up the point, then follow the two links that its reply names.
TEST_F(PointForecast, WeatherServiceRoad) {
  serve_nws("/points/35.2000,-97.4400", points_reply(kOunProperties));
  serve_ok_forecasts();
  // Set up before the fetch, because the test also demands that an ordinary forecast logs nothing.
  test_support::LogCapture log("info");
  const auto f = dezova::fetch_point_forecast(client, kPointForecastLat, kPointForecastLon, clock);
  ASSERT_TRUE(f) << f.error();
  // The label joins the service's name and the office code found under "cwa".
  EXPECT_EQ(f->source, "NWS OUN");
  ASSERT_EQ(f->periods.size(), 2u);
  EXPECT_EQ(f->periods[1].name, "Saturday");
  ASSERT_EQ(f->hourly.size(), 1u);
  EXPECT_EQ(f->hourly[0].wind, "SSE 9 mph");
  // The exact list shows that the hourly request comes last and that Open-Meteo was not asked.
  EXPECT_EQ(paths(), (std::vector<std::string>{kPointsPath, "/nws/gridpoints/OUN/41,33/forecast",
                                               "/nws/gridpoints/OUN/41,33/forecast/hourly"}));
  for (const auto& r : server.requests()) {
    // These headers are set per request for the weather service and replace the client's default
    // agent.
    EXPECT_EQ(r.header("accept"), "application/geo+json");
    EXPECT_EQ(r.header("user-agent"), std::string(dezova::kWeatherUserAgent));
  }
  EXPECT_EQ(log.count("dezova::forecast"), 0u);
}

TEST_F(PointForecast, FallsBackWhereTheServiceHasNoForecast) {
  serve_open_meteo(kOpenMeteoReply);
  {
    // Outside the service's coverage.
    serve_nws("/points/35.2000,-97.4400",
              R"({"correlationId":"1a2b","title":"Data Unavailable For Requested Point","status":404,
                 "type":"https://api.weather.gov/problems/InvalidPoint"})",
              404);
    test_support::LogCapture log("info");
    const auto f = dezova::fetch_point_forecast(client, kPointForecastLat, kPointForecastLon, clock);
    ASSERT_TRUE(f) << f.error();
    EXPECT_EQ(f->source, "Open-Meteo");
    EXPECT_EQ(f->periods.size(), 3u);
    // One line in total, so a fallback is reported once and without further noise.
    ASSERT_EQ(log.lines().size(), 1u);
    // The coordinates in the message have three decimals, those in the address four. The count is
    // of lines containing the text, and the level and target are part of it.
    EXPECT_EQ(
        log.count(
            "INFO  dezova::forecast] NWS has no forecast for 35.200,-97.440 (HTTP status client error "
            "(404 Not Found) for url (https://api.weather.gov/points/35.2000,-97.4400)); using Open-Meteo"),
        1u)
        << log.lines().front();
  }
  // The link may be null, of the wrong type or absent. The last case names just the hourly link,
  // which is not enough for a forecast.
  for (const char* forecast : {R"("forecast":null)", R"("forecast":12)", R"("forecastHourly":"x")"}) {
    // Cleared on each pass, because the check at the end of the loop expects exactly one
    // Open-Meteo request.
    server.clear_requests();
    serve_nws("/points/35.2000,-97.4400", points_reply(std::string(R"("cwa":"OUN",)") + forecast));
    test_support::LogCapture log("info");
    const auto f = dezova::fetch_point_forecast(client, kPointForecastLat, kPointForecastLon, clock);
    ASSERT_TRUE(f) << f.error();
    EXPECT_EQ(f->source, "Open-Meteo") << forecast;
    EXPECT_EQ(log.count("NWS point 35.200,-97.440 carries no forecast grid; using Open-Meteo"), 1u)
        << forecast;
    EXPECT_EQ(requests_under("/om/"), 1u);
  }
  // The fallback's own failure is the answer.
  serve_nws("/points/35.2000,-97.4400", "", 500);
  serve_open_meteo("{}", 502);
  // Both services fail here. The error returned is that of Open-Meteo, since the failed lookup had
  // merely led to it.
  const auto f = dezova::fetch_point_forecast(client, kPointForecastLat, kPointForecastLon, clock);
  ASSERT_FALSE(f);
  EXPECT_EQ(f.error(),
            "HTTP status server error (502 Bad Gateway) for url (https://api.open-meteo.com/v1/forecast)");
}

TEST_F(PointForecast, FailuresAfterThePointsLookupDoNotFallBack) {
  // Open-Meteo is ready with a good reply on purpose: a mistaken fallback would succeed and so be
  // noticed, instead of hiding behind a second error.
  serve_open_meteo(kOpenMeteoReply);
  // A points reply that is an HTML page.
  serve_nws("/points/35.2000,-97.4400", "<!DOCTYPE html><html><body>Maintenance</body></html>");
  // The status is 200, so the lookup itself went through and the unreadable body is reported as it
  // is.
  auto f = dezova::fetch_point_forecast(client, kPointForecastLat, kPointForecastLon, clock);
  ASSERT_FALSE(f);
  EXPECT_EQ(f.error(), "not valid JSON: expected value at line 1 column 1");

  // With a usable lookup in place, the steps below break the forecast request, first by status and
  // then by content.
  serve_nws("/points/35.2000,-97.4400", points_reply(kOunProperties));
  serve_nws("/gridpoints/OUN/41,33/forecast", R"({"type":"about:blank","status":500})", 500);
  f = dezova::fetch_point_forecast(client, kPointForecastLat, kPointForecastLon, clock);
  ASSERT_FALSE(f);
  EXPECT_EQ(f.error(),
            "HTTP status server error (500 Internal Server Error) for url "
            "(https://api.weather.gov/gridpoints/OUN/41,33/forecast)");

  serve_nws("/gridpoints/OUN/41,33/forecast", R"({"properties":{}})");
  f = dezova::fetch_point_forecast(client, kPointForecastLat, kPointForecastLon, clock);
  ASSERT_FALSE(f);
  EXPECT_EQ(f.error(), "forecast has no periods");
  // The log was not cleared in this test, so the zero covers the three fetches together.
  EXPECT_EQ(requests_under("/om/"), 0u);
}

TEST_F(PointForecast, HourlyForecastIsOptional) {
  serve_ok_forecasts();
  {
    // No hourly link in the reply, so the lookup and the forecast are the two requests made;
    // without "cwa" the label is the plain name.
    serve_nws("/points/35.2000,-97.4400",
              points_reply(R"("forecast":"https://api.weather.gov/gridpoints/OUN/41,33/forecast")"));
    const auto f = dezova::fetch_point_forecast(client, kPointForecastLat, kPointForecastLon, clock);
    ASSERT_TRUE(f) << f.error();
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_TRUE(f->hourly.empty());
    EXPECT_EQ(f->source, "NWS");
  }
  serve_nws("/points/35.2000,-97.4400", points_reply(kOunProperties));
  {
    serve_nws("/gridpoints/OUN/41,33/forecast/hourly", "", 503);
    // Captured because a failed hourly request must leave a warning even though the fetch
    // succeeds.
    test_support::LogCapture log("info");
    const auto f = dezova::fetch_point_forecast(client, kPointForecastLat, kPointForecastLon, clock);
    ASSERT_TRUE(f) << f.error();
    // The main forecast is untouched by the hourly failure.
    EXPECT_EQ(f->periods.size(), 2u);
    EXPECT_TRUE(f->hourly.empty());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(
        log.count(
            "WARN  dezova::forecast] hourly forecast unavailable: HTTP status server error (503 Service "
            "Unavailable) for url (https://api.weather.gov/gridpoints/OUN/41,33/forecast/hourly)"),
        1u)
        << log.lines().front();
  }
  {
    serve_nws("/gridpoints/OUN/41,33/forecast/hourly", "{}");
    // The lower level makes the empty log a stronger claim: an hourly reply that is valid JSON but
    // has no periods passes without even a debug line.
    test_support::LogCapture log("debug");
    const auto f = dezova::fetch_point_forecast(client, kPointForecastLat, kPointForecastLon, clock);
    ASSERT_TRUE(f) << f.error();
    EXPECT_TRUE(f->hourly.empty());
    EXPECT_TRUE(log.lines().empty());
  }
}

TEST_F(PointForecast, OfficeLabel) {
  serve_ok_forecasts();
  // Placed after the office member, so the non-empty variants below bring their own comma.
  const std::string links = R"("forecast":"https://api.weather.gov/gridpoints/OUN/41,33/forecast")";
  // Text is taken as it stands, and even an empty one counts: it leaves "NWS " with a trailing
  // blank. A number, a null and a missing member give the bare name.
  const std::pair<std::string, std::string> cases[] = {{R"("cwa":"OUN",)", "NWS OUN"},
                                                       {R"("cwa":7,)", "NWS"},
                                                       {R"("cwa":null,)", "NWS"},
                                                       {"", "NWS"},
                                                       {R"("cwa":"",)", "NWS "}};
  for (const auto& [cwa, label] : cases) {
    serve_nws("/points/35.2000,-97.4400", points_reply(cwa + links));
    const auto f = dezova::fetch_point_forecast(client, kPointForecastLat, kPointForecastLon, clock);
    ASSERT_TRUE(f) << cwa;
    EXPECT_EQ(f->source, label) << cwa;
  }
}

TEST_F(PointForecast, RepliesNameOnlyTheServicesOwnAddresses) {
  serve_ok_forecasts();
  // Four addresses that must be refused: another host, the right host over plain http, a host that
  // merely begins with the service's name, and a file address. The third shows that comparing the
  // start of the text up to the host name is not enough.
  for (const char* forecast : {"https://elsewhere.example/gridpoints/OUN/41,33/forecast",
                               "http://api.weather.gov/gridpoints/OUN/41,33/forecast",
                               "https://api.weather.gov.elsewhere.example/forecast", "file:///etc/passwd"}) {
    serve_nws("/points/35.2000,-97.4400", points_reply(std::string(R"("forecast":")") + forecast + "\""));
    const auto f = dezova::fetch_point_forecast(client, kPointForecastLat, kPointForecastLon, clock);
    // The refusal is the answer; it does not lead to a fallback.
    ASSERT_FALSE(f) << forecast;
    EXPECT_TRUE(f.error().starts_with("the forecast address is not on https://api.weather.gov: "))
        << f.error();
  }
  // An hourly address elsewhere is an hourly forecast that cannot be had.
  serve_nws("/points/35.2000,-97.4400",
            points_reply(R"("forecast":"https://api.weather.gov/gridpoints/OUN/41,33/forecast",)"
                         R"("forecastHourly":"https://elsewhere.example/hourly?key=secret")"));
  test_support::LogCapture log("info");
  const auto f = dezova::fetch_point_forecast(client, kPointForecastLat, kPointForecastLon, clock);
  ASSERT_TRUE(f) << f.error();
  EXPECT_TRUE(f->hourly.empty());
  // The address is logged without its query, so a key carried there stays out of the log, as the
  // next check confirms.
  EXPECT_EQ(log.count("hourly forecast unavailable: the forecast address is not on https://api.weather.gov: "
                      "https://elsewhere.example/hourly"),
            1u);
  EXPECT_EQ(log.count("secret"), 0u);
  // The rewrites would have brought such requests to this server, so a count of zero means that
  // none was sent.
  EXPECT_EQ(requests_under("/elsewhere"), 0u);
  EXPECT_EQ(requests_under("/plain"), 0u);
}

}  // namespace
