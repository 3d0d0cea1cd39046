// The point windows in the real window. A key bound to the Forecast tool and
// a click on the map, with the weather service played by a loopback server
// (points, forecast and hourly replies in the service's own form) and the
// water prediction service by the same server (a gauge in minor flood in
// the box asked for): the popover shows the river gauge's orange symbol and
// stage, the 24-hour chart's temperature line and its wind line. A
// key bound to the Sounding tool and a click, with the model bucket played
// by the loopback object store holding fields cut from a real pressure-level
// GRIB2 file and Norman's balloon sounding served as the upper-air service's
// text-list page: "Point Sounding" shows the Skew-T's temperature and
// dew-point traces with the balloon's dashed beside them, which go when
// "Observed (RAOB)" is unticked. With the model bucket empty (its index
// answers 404) the balloon's profile is drawn on its own, in the plots'
// solid colours, with the model's failure named above it.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tests/window_support.hpp"
#include "app/ui/point_windows/sounding_window.hpp"
#include "base/rfc3339.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/models/sounding.hpp"
#include "dezova/feeds/river/river.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/model_fixtures.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/temp_home.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;

TEST(PointWindowsXvfb, RunsTheWindowCases) {
  run_suite_under_xvfb("PointWindowsOnDisplay");
}

constexpr double kPointWindowsLon = -97.2778, kPointWindowsLat = 35.3334;  // KTLX

// Every service the window asks at start answers from the loopback server
// (404 for what a case does not serve), so nothing leaves the machine.
std::map<std::string, std::string> point_windows_env(const std::filesystem::path& home,
                                                     const test_support::FixtureServer& server) {
  auto env = window_env_served(home, server);
  for (const std::string& host : {std::string("https://weather.uwyo.edu"), std::string(dezova::service::kWaterPrediction)})
    add_rewrite(env, host, server.base_url());
  return env;
}

// Set up (no first-run guide), no starter workspaces, `key` bound to the tool.
void point_windows_settings(const std::filesystem::path& home, gustline::LogicalKey key, gustline::MapTool tool) {
  const auto config = config_dir(home);
  std::filesystem::create_directories(config);
  gustline::Settings settings = gustline::default_settings();
  settings.seeded_workspaces = true;
  settings.setup_done = true;
  gustline::Binding b;
  b.shortcut.logical_key = key;
  b.action = gustline::binding_action::Palette{gustline::palette_action::Tool{tool}};
  settings.keybinds = {b};
  ASSERT_TRUE(gustline::try_save_settings_in(config, settings));
}

Child point_windows_open(const std::filesystem::path& home, const std::map<std::string, std::string>& env) {
  std::string why;
  const Child window = open_window({"gustline://goto/KTLX," + std::to_string(kPointWindowsLon) + "," +
                                    std::to_string(kPointWindowsLat) + ",8"},
                                   env, home, why);
  EXPECT_NE(window.pid, -1) << why;
  return window;
}

test_support::FixtureResponse point_windows_geojson(std::string body) {
  return {200, {{"Content-Type", "application/geo+json"}}, std::move(body)};
}

// Two days and 24 hours from the NWS gridpoint forecast of Norman: the
// temperature climbs through the afternoon and the wind freshens.
std::string point_windows_hourly() {
  std::string periods;
  for (int h = 0; h < 24; ++h) {
    const int temperature = 66 + (h < 12 ? h * 2 : (23 - h) * 2);
    if (h > 0) periods += ",";
    periods += fmt::format(
        R"({{"number":{},"name":"","startTime":"2024-05-20T{:02}:00:00-05:00","endTime":"2024-05-20T{:02}:00:00-05:00",)"
        R"("isDaytime":{},"temperature":{},"temperatureUnit":"F",)"
        R"("probabilityOfPrecipitation":{{"unitCode":"wmoUnit:percent","value":{}}},)"
        R"("windSpeed":"{} mph","windDirection":"SSW","shortForecast":"Mostly Sunny"}})",
        h + 1, h, (h + 1) % 24, h >= 7 && h < 20 ? "true" : "false", temperature, h % 6 == 0 ? 20 : 5, 6 + h / 2);
  }
  return R"({"type":"Feature","properties":{"units":"us","periods":[)" + periods + "]}}";
}

const std::string kPointWindowsDaily = R"({"type":"Feature","properties":{"units":"us","periods":[
  {"number":1,"name":"Today","startTime":"2024-05-20T09:00:00-05:00","endTime":"2024-05-20T18:00:00-05:00",
   "isDaytime":true,"temperature":88,"temperatureUnit":"F","probabilityOfPrecipitation":{"unitCode":"wmoUnit:percent","value":20},
   "windSpeed":"10 to 15 mph","windDirection":"SSW","shortForecast":"Mostly Sunny","detailedForecast":"Mostly sunny."},
  {"number":2,"name":"Tonight","startTime":"2024-05-20T18:00:00-05:00","endTime":"2024-05-21T06:00:00-05:00",
   "isDaytime":false,"temperature":66,"temperatureUnit":"F","probabilityOfPrecipitation":{"unitCode":"wmoUnit:percent","value":60},
   "windSpeed":"10 mph","windDirection":"S","shortForecast":"Chance Thunderstorms","detailedForecast":"Storms."}]}})";

std::string point_windows_points_reply() {
  return R"({"id":"https://api.weather.gov/points/35.33,-97.28","type":"Feature",)"
         R"("geometry":{"type":"Point","coordinates":[-97.28,35.33]},"properties":{)"
         R"("cwa":"OUN","gridId":"OUN","gridX":45,"gridY":38,)"
         R"("forecast":"https://api.weather.gov/gridpoints/OUN/45,38/forecast",)"
         R"("forecastHourly":"https://api.weather.gov/gridpoints/OUN/45,38/forecast/hourly",)"
         R"("observationStations":"https://api.weather.gov/gridpoints/OUN/45,38/stations"}})";
}

TEST(PointWindowsOnDisplay, ForecastPopoverDrawsTheTemperatureAndWindLines) {
  GUSTLINE_WINDOW_CASE();
  test_support::FixtureServer server;
  server.route_prefix("GET", "/points/", [](const test_support::FixtureRequest&) {
    return point_windows_geojson(point_windows_points_reply());
  });
  server.route("GET", "/gridpoints/OUN/45,38/forecast", [](const test_support::FixtureRequest&) {
    return point_windows_geojson(kPointWindowsDaily);
  });
  server.route("GET", "/gridpoints/OUN/45,38/forecast/hourly", [](const test_support::FixtureRequest&) {
    return point_windows_geojson(point_windows_hourly());
  });
  // The gauge stands in the middle of the box the look-up asks for, so it is
  // the nearest wherever the click lands.
  server.route("GET", "/nwps/v1/gauges", [](const test_support::FixtureRequest& r) {
    const auto number = [&](const char* name) { return std::stod(r.query_param(name).value_or("0")); };
    const double lat = (number("bbox.ymin") + number("bbox.ymax")) / 2;
    const double lon = (number("bbox.xmin") + number("bbox.xmax")) / 2;
    return test_support::FixtureResponse{
        200,
        {{"Content-Type", "application/json"}},
        fmt::format(R"({{"gauges":[{{"lid":"NRMO2","name":"Canadian River at Norman","latitude":{},"longitude":{},)"
                    R"("rfc":{{"abbreviation":"ABRFC"}},"wfo":{{"abbreviation":"OUN"}},"state":{{"abbreviation":"OK"}},)"
                    R"("status":{{"observed":{{"primary":17.84,"primaryUnit":"ft","secondary":12.1,"secondaryUnit":"kcfs",)"
                    R"("floodCategory":"minor","validTime":"2024-05-20T14:15:00Z"}},)"
                    R"("forecast":{{"primary":18.9,"primaryUnit":"ft","floodCategory":"moderate",)"
                    R"("validTime":"2024-05-21T06:00:00Z"}}}}}}]}})",
                    lat, lon)};
  });
  test_support::TempDir home;
  point_windows_settings(home.path(), gustline::LogicalKey::F6, gustline::MapTool::Forecast);
  auto env = point_windows_env(home.path(), server);
  env["GUSTLINE_TEST_NOW"] = "2024-05-20T14:35:00Z";
  const Child window = point_windows_open(home.path(), env);
  ASSERT_NE(window.pid, -1);
  const Reaper reaper{window.pid};

  const auto before = screenshot_when(home.path(), "forecast-before.png", [](const auto&) { return true; });
  ASSERT_TRUE(before);
  const auto temperature = [](const gustline::RgbaImage& im) { return count_colour(im, 245, 190, 90, 24); };
  const auto wind = [](const gustline::RgbaImage& im) { return count_colour(im, 120, 210, 190, 24); };
  // The gauge's symbol and stage in the colour of minor flooding.
  const auto gauge = [](const gustline::RgbaImage& im) { return count_colour(im, 255, 140, 0, 20); };
  const std::size_t temperature_before = temperature(*before), wind_before = wind(*before),
                    gauge_before = gauge(*before);

  // A loaded machine may draw no frame while the key is held: pressed and
  // clicked again until the server is asked.
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        return press_key(home.path(), "F6") && click_at(home.path(), 560, 330) &&
               test_support::wait_until(
                   [&] {
                     for (const auto& r : server.requests())
                       if (r.path.starts_with("/points/")) return true;
                     return false;
                   },
                   5s);
      },
      90s))
      << "the Forecast click asked the weather service nothing";
  const auto shot = screenshot_when(home.path(), "forecast-popover.png", [&](const gustline::RgbaImage& im) {
    return temperature(im) >= temperature_before + 60 && wind(im) >= wind_before + 40 &&
           gauge(im) >= gauge_before + 60;
  });
  ASSERT_TRUE(shot);
  EXPECT_GE(gauge(*shot), gauge_before + 60) << "the river gauge's symbol and stage (255, 140, 0)";
  bool gauge_asked = false;
  for (const auto& r : server.requests()) gauge_asked |= r.path == "/nwps/v1/gauges";
  EXPECT_TRUE(gauge_asked) << "the click asked the water prediction service nothing";
  EXPECT_GE(temperature(*shot), temperature_before + 60) << "the temperature line (245, 190, 90)\n"
                                                         << window_test::slurp(window.err);
  EXPECT_GE(wind(*shot), wind_before + 40) << "the wind line (120, 210, 190)";

  ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(window, 60s), 0) << window_test::slurp(window.err);
}

// Norman's 12Z flight, the one launched before the 14:35Z of the cases, as
// the upper-air service's text-list page; any other flight is missing.
void serve_norman_flight(test_support::FixtureServer& server) {
  const std::string raob = test_support::source_fixture("test-support/fixtures/upper-air/oun-2024052012.html");
  server.route("GET", "/wsgi/sounding", [raob](const test_support::FixtureRequest& r) {
    if (r.query_param("id") != "72357" || r.query_param("datetime") != "2024-05-20 12:00:00")
      return test_support::FixtureResponse{404, {}, "no such flight"};
    return test_support::FixtureResponse{200, {{"Content-Type", "text/html"}}, raob};
  });
}

// The Sounding cases' window: F7 bound to the tool, the model bucket played
// by `store`, at 14:35Z on the day of Norman's flight.
std::map<std::string, std::string> sounding_env(const std::filesystem::path& home,
                                                const test_support::FixtureServer& server,
                                                test_support::ObjectStoreServer& store) {
  point_windows_settings(home, gustline::LogicalKey::F7, gustline::MapTool::Sounding);
  auto env = point_windows_env(home, server);
  add_rewrite(env, test_support::ObjectStoreServer::public_url("noaa-hrrr-bdp-pds"),
              store.server().base_url() + "/noaa-hrrr-bdp-pds");
  env["GUSTLINE_TEST_NOW"] = "2024-05-20T14:35:00Z";
  return env;
}

// F7 and a click on the map, again until the model bucket is asked: a
// loaded machine may draw no frame while the key is held.
bool sounding_click(const std::filesystem::path& home, test_support::ObjectStoreServer& store) {
  return test_support::wait_until(
      [&] {
        return press_key(home, "F7") && click_at(home, 900, 400) &&
               test_support::wait_until([&] { return !store.server().requests().empty(); }, 5s);
      },
      90s);
}

TEST(PointWindowsOnDisplay, SoundingToolDrawsTheSkewTTraces) {
  GUSTLINE_WINDOW_CASE();
  std::filesystem::path fixtures;
  GUSTLINE_REQUIRE_SOUNDING_FIXTURES(fixtures);
  test_support::FixtureServer server;
  test_support::ObjectStoreServer store{{"noaa-hrrr-bdp-pds"}};
  const auto run = std::chrono::time_point_cast<std::chrono::milliseconds>(
      base::parse_rfc3339_strict("2024-05-20T13:00:00Z").value());
  const std::string url = dezova::sounding_grib_url(run, 0);
  const std::string key = url.substr(url.find(".com/") + 5);
  store.put("noaa-hrrr-bdp-pds", key, window_test::slurp(fixtures / "prs.grib2"), {});
  store.put("noaa-hrrr-bdp-pds", key + ".idx", window_test::slurp(fixtures / "prs.grib2.idx"), {});

  serve_norman_flight(server);

  test_support::TempDir home;
  const auto env = sounding_env(home.path(), server, store);
  const Child window = point_windows_open(home.path(), env);
  ASSERT_NE(window.pid, -1);
  const Reaper reaper{window.pid};

  const auto before = screenshot_when(home.path(), "sounding-before.png", [](const auto&) { return true; });
  ASSERT_TRUE(before);
  // The drawer's Skew-T, below the cards at the left of the screen (the
  // status line's red text at the bottom left stays out).
  const auto red = [](const gustline::RgbaImage& im) { return count_colour(im, 240, 90, 90, 20, 10, 300, 340, 740); };
  const auto green = [](const gustline::RgbaImage& im) {
    return count_colour(im, 120, 230, 120, 20, 10, 300, 340, 740);
  };
  const std::size_t red_before = red(*before), green_before = green(*before);
  ASSERT_TRUE(sounding_click(home.path(), store)) << "the Sounding click asked the model bucket nothing";
  const auto shot = screenshot_when(home.path(), "sounding-skew-t.png", [&](const gustline::RgbaImage& im) {
    return red(im) >= red_before + 150 && green(im) >= green_before + 150;
  }, 120s);
  ASSERT_TRUE(shot);
  EXPECT_GE(red(*shot), red_before + 150) << "the temperature trace (240, 90, 90)\n" << window_test::slurp(window.err);
  EXPECT_GE(green(*shot), green_before + 150) << "the dew-point trace (120, 230, 120)";

  // The balloon's traces, dashed in the same colours at 0.85 alpha over the
  // plot's ground ((208, 82, 83) and (106, 201, 108) on screen); the solid
  // traces' soft edges hold a few such pixels, the dashes hundreds.
  const auto observed_red = [](const gustline::RgbaImage& im) {
    return count_colour(im, 208, 82, 83, 6, 10, 300, 340, 740);
  };
  const auto observed_green = [](const gustline::RgbaImage& im) {
    return count_colour(im, 106, 201, 108, 6, 10, 300, 340, 740);
  };
  const auto dashed = screenshot_when(home.path(), "sounding-observed.png", [&](const gustline::RgbaImage& im) {
    return observed_red(im) >= 120 && observed_green(im) >= 100;
  });
  ASSERT_TRUE(dashed);
  const std::size_t observed_red_shown = observed_red(*dashed), observed_green_shown = observed_green(*dashed);
  EXPECT_GE(observed_red_shown, 120u) << "the balloon's dashed temperature";
  EXPECT_GE(observed_green_shown, 100u) << "the balloon's dashed dew point";
  // Unticking "Observed (RAOB)" (its box under the cards at the left of the
  // drawer) takes the dashes away and leaves the model's traces.
  // A click a loaded machine drew no frame for is lost: clicked again only
  // after a long look, so a slow frame is never clicked back on.
  const auto gone = [&](const gustline::RgbaImage& im) {
    return observed_red(im) * 3 < observed_red_shown && observed_green(im) * 3 < observed_green_shown;
  };
  std::optional<gustline::RgbaImage> hidden;
  for (int attempt = 0; attempt < 4 && !(hidden && gone(*hidden)); ++attempt) {
    ASSERT_TRUE(click_at(home.path(), 33, 390));
    hidden = screenshot_when(home.path(), "sounding-observed-off.png", gone, 30s);
  }
  ASSERT_TRUE(hidden);
  EXPECT_LT(observed_red(*hidden) * 3, observed_red_shown) << "the dashes stayed after the box was unticked";
  EXPECT_LT(observed_green(*hidden) * 3, observed_green_shown);
  EXPECT_GE(red(*hidden), red_before + 150) << "the model's temperature went with the balloon's";
  EXPECT_GE(green(*hidden), green_before + 150);

  ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(window, 60s), 0) << window_test::slurp(window.err);
}

TEST(PointWindowsOnDisplay, SoundingDrawsTheBalloonWhenTheModelFails) {
  GUSTLINE_WINDOW_CASE();
  test_support::FixtureServer server;
  // The bucket holds no run: the model profile's index answers 404.
  test_support::ObjectStoreServer store{{"noaa-hrrr-bdp-pds"}};
  serve_norman_flight(server);

  test_support::TempDir home;
  auto env = sounding_env(home.path(), server, store);
  const auto drawn = home.path() / "drawn-items.txt";
  env["GUSTLINE_TEST_UI_TEXT"] = drawn.string();
  const Child window = point_windows_open(home.path(), env);
  ASSERT_NE(window.pid, -1);
  const Reaper reaper{window.pid};

  const auto before = screenshot_when(home.path(), "balloon-before.png", [](const auto&) { return true; });
  ASSERT_TRUE(before);
  ASSERT_TRUE(sounding_click(home.path(), store)) << "the Sounding click asked the model bucket nothing";

  // The window's items once it holds both answers: the model's failure
  // named and the balloon's Skew-T drawn.
  std::vector<DrawnItem> items;
  std::optional<DrawnItem> failure, skew_t;
  const bool settled = test_support::wait_until(
      [&] {
        items = drawn_items(drawn);
        failure = find_drawn(items, gustline::kPointSoundingTitle, "HRRR sounding unavailable: ");
        skew_t = find_drawn(items, gustline::kPointSoundingTitle, gustline::kSkewTTitle);
        return failure && skew_t;
      },
      120s, 250ms);
  const auto said = [&] {
    std::string text;
    for (const DrawnItem& item : items)
      if (item.window.starts_with(gustline::kPointSoundingTitle)) text += item.label + "\n";
    return text;
  };
  ASSERT_TRUE(settled) << "the window said:\n" << said() << window_test::slurp(window.err);
  // Read again where the drawer ends its slide.
  ASSERT_TRUE(settled_drawn(drawn, gustline::kPointSoundingTitle, gustline::kSkewTTitle))
      << "the drawer never stood still";
  items = drawn_items(drawn);
  failure = find_drawn(items, gustline::kPointSoundingTitle, "HRRR sounding unavailable: ");
  skew_t = find_drawn(items, gustline::kPointSoundingTitle, gustline::kSkewTTitle);
  const auto drawer = find_drawn(items, gustline::kPointSoundingTitle, gustline::kPointSoundingTitle);
  ASSERT_TRUE(failure && skew_t && drawer) << said();
  EXPECT_NE(failure->label.find("404"), std::string::npos) << failure->label;
  EXPECT_TRUE(find_drawn(items, gustline::kPointSoundingTitle, "Observed (RAOB)")) << said();
  // The failure stands above the plot; the plot's top part shows in the
  // drawer (its foot may lie below, where the drawer scrolls).
  EXPECT_LE(failure->max_y, skew_t->min_y);
  const std::array<int, 4> plot{std::max(skew_t->min_x, drawer->min_x), std::max(skew_t->min_y, drawer->min_y),
                                std::min(skew_t->max_x, drawer->max_x), std::min(skew_t->max_y, drawer->max_y)};
  ASSERT_GE(plot[3] - plot[1], 150) << "the Skew-T stands below the drawer's fold";
  ASSERT_GE(plot[2] - plot[0], 200);

  // The balloon's temperature and dew point in the plot's solid colours.
  const auto red = [&](const gustline::RgbaImage& im) {
    return count_colour(im, 240, 90, 90, 20, plot[0], plot[1], plot[2], plot[3]);
  };
  const auto green = [&](const gustline::RgbaImage& im) {
    return count_colour(im, 120, 230, 120, 20, plot[0], plot[1], plot[2], plot[3]);
  };
  const std::size_t red_before = red(*before), green_before = green(*before);
  const auto shot = screenshot_when(home.path(), "balloon-skew-t.png", [&](const gustline::RgbaImage& im) {
    return red(im) >= red_before + 150 && green(im) >= green_before + 150;
  });
  ASSERT_TRUE(shot);
  EXPECT_GE(red(*shot), red_before + 150) << "the balloon's temperature (240, 90, 90)";
  EXPECT_GE(green(*shot), green_before + 150) << "the balloon's dew point (120, 230, 120)";
  // The failure's line in its red where it was drawn.
  EXPECT_GE(count_colour(*shot, 230, 120, 120, 30, failure->min_x, failure->min_y, failure->max_x, failure->max_y),
            20u)
      << "the model's failure is not on screen";

  ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(window, 60s), 0) << window_test::slurp(window.err);
}

}  // namespace
