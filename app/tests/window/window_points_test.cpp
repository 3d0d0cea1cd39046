// The map's overlays in the real window: a link to KTLX with the warnings,
// range rings and radar sites switched on in the settings file and a saved
// place, the alerts service played by a loopback server with the alerts
// fixture. The screen must show the observed-tornado warning's pulsing red
// outline (and no such outline on the severe thunderstorm warning), the
// 50 km ring's grey at its radius, KTLX's ring and the place's name in the
// theme's accent.

#include <signal.h>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/pane/camera.hpp"
#include "app/pane/pane.hpp"
#include "app/render/mercator.hpp"
#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "test-support/data.hpp"
#include "base/fs.hpp"
#include "app/alerts/cell_tracking.hpp"
#include "app/tests/window_support.hpp"
#include "dezova/feeds/feed.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/alerts_service.hpp"
#include "test-support/http_server.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;

TEST(PointsXvfb, RunsTheWindowCases) {
  run_suite_under_xvfb("PointsOnDisplay");
}

constexpr double kPointsSiteLon = -97.2778, kPointsSiteLat = 35.3334;  // KTLX
constexpr double kPointsZoom = 8;
constexpr gustline::PaneRect kPointsScreen{0, 0, 1280, 800};

gustline::ScreenPoint points_on_screen(double lon, double lat) {
  gustline::Pane pane;
  pane.center_x = gustline::mercator_x(kPointsSiteLon);
  pane.center_y = gustline::mercator_y(kPointsSiteLat);
  pane.zoom = kPointsZoom;
  return gustline::project_to_screen(pane, kPointsScreen, lon, lat);
}

const std::uint8_t* points_pixel(const gustline::RgbaImage& im, int x, int y) {
  return &im.pixels[(static_cast<std::size_t>(y) * im.width + static_cast<std::size_t>(x)) * 4];
}

// Pixels near (r, g, b) in the square of half size `half` around a point.
std::size_t points_near(const gustline::RgbaImage& im, gustline::ScreenPoint p, int half, std::uint8_t r,
                        std::uint8_t g, std::uint8_t b, int tolerance) {
  const int x = static_cast<int>(std::lround(p.x)), y = static_cast<int>(std::lround(p.y));
  return count_colour(im, r, g, b, tolerance, x - half, y - half, x + half + 1, y + half + 1);
}

// The warnings of the fixture: the observed tornado's quadrilateral and the
// severe thunderstorm warning's first triangle.
const std::vector<std::array<double, 2>> kPointsTornado{
    {-97.58, 35.21}, {-97.33, 35.37}, {-97.19, 35.3}, {-97.41, 35.13}, {-97.58, 35.21}};
const std::vector<std::array<double, 2>> kPointsSevere{{-98.1, 36.02}, {-97.8, 36.02}, {-97.8, 36.25}, {-98.1, 36.02}};

// Edges with the outline's red near a quarter, the middle or three quarters
// of their length (a marker drawn over one of those places leaves the others).
std::size_t points_red_edges(const gustline::RgbaImage& im, const std::vector<std::array<double, 2>>& ring) {
  std::size_t edges = 0;
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
    const auto a = points_on_screen(ring[i][0], ring[i][1]);
    const auto b = points_on_screen(ring[i + 1][0], ring[i + 1][1]);
    bool red = false;
    for (const float t : {0.25f, 0.5f, 0.75f})
      red = red || points_near(im, {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}, 3, 255, 40, 40, 40) > 0;
    edges += red;
  }
  return edges;
}

// Every service the window asks at start answers from the loopback server:
// what a case serves from its fixtures, the rest (radar volumes, other
// feeds) with 404.
std::map<std::string, std::string> points_env(const std::filesystem::path& home,
                                              const test_support::FixtureServer& server) {
  return window_env_served(home, server);
}

// The settings file of a case: the overlays on, set up (no first-run
// guide over the map), no starter workspaces.
void points_settings(const std::filesystem::path& home, std::vector<std::string> overlays,
                     std::vector<gustline::Marker> markers = {}) {
  const auto config = config_dir(home);
  std::filesystem::create_directories(config);
  gustline::Settings settings = gustline::default_settings();
  settings.overlays_on = std::move(overlays);
  settings.markers = std::move(markers);
  settings.seeded_workspaces = true;
  settings.setup_done = true;
  ASSERT_TRUE(gustline::try_save_settings_in(config, settings));
}

// How often the server was asked for `path`.
std::size_t points_requests(const test_support::FixtureServer& server, std::string_view path) {
  std::size_t n = 0;
  for (const auto& r : server.requests()) n += r.path == path;
  return n;
}

// The window on a link to KTLX at zoom 8, up to its first frame.
Child points_window(const std::filesystem::path& home, const std::map<std::string, std::string>& env) {
  std::string why;
  const Child window = open_window(
      {"gustline://goto/KTLX," + std::to_string(kPointsSiteLon) + "," + std::to_string(kPointsSiteLat) + ",8"},
      env, home, why);
  EXPECT_NE(window.pid, -1) << why;
  return window;
}

// Clicks (x, y) until the screen shows what `shown` looks for (what was
// clicked may arrive a frame after its request was seen); the screenshot.
std::optional<gustline::RgbaImage> points_click_until(const std::filesystem::path& home, int x, int y,
                                                      const std::string& name,
                                                      const std::function<bool(const gustline::RgbaImage&)>& shown) {
  std::optional<gustline::RgbaImage> shot;
  const bool seen = test_support::wait_until(
      [&] {
        if (!click_at(home, x, y)) return false;
        move_pointer(home, 5, 5);
        shot = screenshot_when(home, name, shown, 10s);
        return shot && shown(*shot);
      },
      90s, 500ms);
  return seen ? shot : std::nullopt;
}

TEST(PointsOnDisplay, WarningOutlineRingsSitesAndASavedPlace) {
  GUSTLINE_WINDOW_CASE();
  test_support::FixtureServer server;
  test_support::serve_alert_zones(server);
  test_support::serve_text(server, "/alerts/active", test_support::alerts_fixture("active.geojson"));
  test_support::TempDir home;
  gustline::Marker place;
  place.name = "Chickasha";
  place.lat = 35.05;
  place.lon = -97.94;
  points_settings(home.path(), {"Alerts", "RangeRings", "RadarSites"}, {place});

  auto env = points_env(home.path(), server);
  env["GUSTLINE_TEST_NOW"] = "2024-05-07T02:40:00Z";  // while the fixture's warnings are in force
  const Child window = points_window(home.path(), env);
  ASSERT_NE(window.pid, -1);
  const Reaper reaper{window.pid};

  const auto site = points_on_screen(kPointsSiteLon, kPointsSiteLat);
  // On the first ring between two spokes (they stand every 45°): 25 nm,
  // as the default units (knots) count distance.
  const auto on_ring = gustline::destination_point(kPointsSiteLon, kPointsSiteLat, 200, 25 * 1.852);
  const auto ring = points_on_screen(on_ring[0], on_ring[1]);
  const auto marker = points_on_screen(place.lon, place.lat);
  // The ring's grey (83, 83, 83) at alpha 140 over the dark map: the
  // brightest pixel near its radius is a neutral grey well above the
  // background and below what an opaque line would give (the line's edge
  // softening takes some of it), the background 10 points inside it dark.
  const auto ring_grey = [&](const gustline::RgbaImage& im) {
    const std::uint8_t* bg = points_pixel(im, static_cast<int>(ring.x), static_cast<int>(ring.y) - 10);
    int brightest = 0;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const std::uint8_t* p = points_pixel(im, static_cast<int>(ring.x) + dx, static_cast<int>(ring.y) + dy);
        if (std::abs(p[0] - p[1]) <= 2 && std::abs(p[1] - p[2]) <= 2) brightest = std::max<int>(brightest, p[1]);
      }
    return bg[1] < 30 && brightest >= bg[1] + 30 && brightest <= 100;
  };
  // Pixels of the accent's hue, (77, 163, 255) or darker where a glyph's
  // edge blends it into the map.
  const auto accent_like = [](const gustline::RgbaImage& im, int x0, int y0, int x1, int y1) {
    std::size_t n = 0;
    for (int y = std::max(y0, 0); y < std::min<int>(y1, static_cast<int>(im.height)); ++y)
      for (int x = std::max(x0, 0); x < std::min<int>(x1, static_cast<int>(im.width)); ++x) {
        const std::uint8_t* p = points_pixel(im, x, y);
        const double b = p[2];
        n += b >= 120 && std::abs(p[0] / b - 77.0 / 255) < 0.06 && std::abs(p[1] / b - 163.0 / 255) < 0.06;
      }
    return n;
  };
  const auto site_accent = [&](const gustline::RgbaImage& im) {
    return accent_like(im, static_cast<int>(site.x) - 6, static_cast<int>(site.y) - 6, static_cast<int>(site.x) + 7,
                       static_cast<int>(site.y) + 7);
  };
  const auto name_accent = [&](const gustline::RgbaImage& im) {
    return accent_like(im, static_cast<int>(marker.x) + 7, static_cast<int>(marker.y) - 8,
                       static_cast<int>(marker.x) + 80, static_cast<int>(marker.y) + 8);
  };
  const auto all_there = [&](const gustline::RgbaImage& im) {
    return points_red_edges(im, kPointsTornado) == 4 && ring_grey(im) && site_accent(im) >= 8 &&
           name_accent(im) >= 10;
  };
  const auto shot = screenshot_when(home.path(), "points.png", all_there, 90s);
  ASSERT_TRUE(shot);
  EXPECT_EQ(points_red_edges(*shot, kPointsTornado), 4u) << "the observed tornado's outline";
  EXPECT_EQ(points_red_edges(*shot, kPointsSevere), 0u) << "a considerable threat does not pulse";
  EXPECT_TRUE(ring_grey(*shot)) << "the 25 nm ring around KTLX";
  EXPECT_GE(site_accent(*shot), 8u) << "KTLX's ring in the accent";
  EXPECT_GE(name_accent(*shot), 10u) << "the saved place's name in the accent";
  EXPECT_GE(points_requests(server, "/alerts/active"), 1u);

  EXPECT_TRUE(ends_on_sigterm(window));
}

// Saved places named in Han and with emoji draw their glyphs, not the
// atlas's "?": each name's ink in the accent differs from that of a place
// named "??" (what both drew before the atlas carried them), the Han strokes
// holding far more of it.
TEST(PointsOnDisplay, PlacesNamedInHanAndWithEmojiDrawTheirGlyphs) {
  GUSTLINE_WINDOW_CASE();
  test_support::FixtureServer server;
  test_support::TempDir home;
  const auto place = [](std::string name, double lon, double lat) {
    gustline::Marker m;
    m.name = std::move(name);
    m.lon = lon;
    m.lat = lat;
    return m;
  };
  const std::vector<gustline::Marker> places{place("台北", -97.6, 35.6), place("??", -97.6, 35.1),
                                             place("\U0001F32A\U0001F32A", -97.0, 35.6)};
  points_settings(home.path(), {}, places);
  const Child window = points_window(home.path(), points_env(home.path(), server));
  ASSERT_NE(window.pid, -1);
  const Reaper reaper{window.pid};
  // The accent (77, 163, 255) and its blends into the map over the label's
  // box right of the place's dot.
  const auto ink = [](const gustline::RgbaImage& im, const gustline::Marker& m) {
    const auto at = points_on_screen(m.lon, m.lat);
    std::size_t n = 0;
    for (int y = static_cast<int>(at.y) - 10; y < static_cast<int>(at.y) + 10; ++y)
      for (int x = static_cast<int>(at.x) + 7; x < static_cast<int>(at.x) + 60; ++x) {
        if (x < 0 || y < 0 || x >= static_cast<int>(im.width) || y >= static_cast<int>(im.height)) continue;
        const std::uint8_t* p = points_pixel(im, x, y);
        const double b = p[2];
        n += b >= 80 && std::abs(p[0] / b - 77.0 / 255) < 0.08 && std::abs(p[1] / b - 163.0 / 255) < 0.08;
      }
    return n;
  };
  const auto shot = screenshot_when(home.path(), "names.png", [&](const gustline::RgbaImage& im) {
    return ink(im, places[0]) >= 10 && ink(im, places[1]) >= 10 && ink(im, places[2]) >= 10;
  }, 90s);
  ASSERT_TRUE(shot);
  const std::size_t han = ink(*shot, places[0]), marks = ink(*shot, places[1]), emoji = ink(*shot, places[2]);
  EXPECT_GE(marks, 10u) << "the question marks drawn";
  EXPECT_GT(han, marks * 3 / 2) << "台北 drew " << han << " accent pixels, ?? " << marks;
  // The same two glyphs at another place differ by their edges' blending
  // alone, far less than a fifth.
  EXPECT_GT(std::max(emoji, marks) - std::min(emoji, marks), marks / 5)
      << "the two tornado emoji drew " << emoji << " accent pixels, ?? " << marks;
  EXPECT_TRUE(ends_on_sigterm(window));
}

// A click inside a mesoscale discussion with the Interrogate tool opens
// "Feature Details" beside it, its swatch in the discussion's stroke colour
// (255, 140, 0).
TEST(PointsOnDisplay, AClickedDiscussionShowsItsDetailsWithItsSwatch) {
  GUSTLINE_WINDOW_CASE();
  test_support::FixtureServer server;
  const std::string discussions = base::read_build_tree_file(test_support::source_dir() / "test-support" /
                                                             "fixtures" / "outlooks" / "md_query.geojson")
                                      .value();
  test_support::serve_text(server, "/vector/rest/services/outlooks/spc_mesoscale_discussion/MapServer/0/query",
                           discussions);
  test_support::TempDir home;
  points_settings(home.path(), {"Mds"});
  auto env = points_env(home.path(), server);
  const Child window = points_window(home.path(), env);
  ASSERT_NE(window.pid, -1);
  const Reaper reaper{window.pid};
  // Inside discussion 2345 (-98.1..-96.1 W, 33.9..35.5 N), 40 km from its
  // nearest edge at zoom 8.
  const auto inside = points_on_screen(-97.1, 35.0);
  const auto discussion_drawn = [&] {
    for (const auto& r : server.requests())
      if (r.path.ends_with("spc_mesoscale_discussion/MapServer/0/query")) return true;
    return false;
  };
  ASSERT_TRUE(test_support::wait_until(discussion_drawn, 60s));
  const int x = static_cast<int>(inside.x), y = static_cast<int>(inside.y);
  // The click goes in until the details show: the discussions may arrive a
  // frame after the request was seen. The card opens beside the click,
  // pushed back whole into the map left of the button column and above the
  // time bar; the discussion's own outline is a line of the colour, never a
  // filled square.
  const auto swatch = [&](const gustline::RgbaImage& im) { return solid_square(im, 255, 140, 0, 8, 12); };
  const auto shot = points_click_until(home.path(), x, y, "details.png",
                                       [&](const gustline::RgbaImage& im) { return swatch(im).has_value(); });
  ASSERT_TRUE(shot);
  const auto at = swatch(*shot);
  ASSERT_TRUE(at) << "no 14 x 14 swatch in the stroke colour";
  EXPECT_LT((*at)[0] + 12, 1160) << "the card under the button column";
  EXPECT_LT((*at)[1] + 12, 750) << "the card under the time bar";
  EXPECT_TRUE(ends_on_sigterm(window));
}

// A click on a webcam of the aviation camera list opens its card beside the
// click, and the camera's newest still, a flat green picture served from
// loopback, fills the card's picture.
TEST(PointsOnDisplay, AClickedWebcamShowsItsStillInItsCard) {
  GUSTLINE_WINDOW_CASE();
  test_support::FixtureServer server;
  constexpr double kCamLon = -97.1, kCamLat = 35.0;
  test_support::serve_text(server, "/api/sites",
                           "{\"payload\":[{\"siteId\":31,\"siteName\":\"Norman Tower\",\"siteIdentifier\":\"OUN\","
                           "\"icao\":\"KOUN\",\"state\":\"OK\",\"latitude\":35.0,\"longitude\":-97.1,"
                           "\"siteActive\":true,\"cameras\":[{\"cameraId\":7,\"cameraName\":\"North\","
                           "\"cameraDirection\":\"N\",\"cameraBearing\":0}]}]}");
  server.route("GET", "/api/cameras/7/images/last/1", [&](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{
        200, {{"Content-Type", "application/json"}},
        "{\"payload\":[{\"imageUri\":\"" + server.base_url() + "/stills/7.png\"}]}"};
  });
  server.file("/stills/7.png", striped_tile_png(40, 200, 120), {{"Content-Type", "image/png"}});
  test_support::TempDir home;
  points_settings(home.path(), {"Webcams"});
  auto env = points_env(home.path(), server);
  add_rewrite(env, "https://weathercams.faa.gov", server.base_url());
  const Child window = points_window(home.path(), env);
  ASSERT_NE(window.pid, -1);
  const Reaper reaper{window.pid};
  const auto listed = [&] {
    for (const auto& r : server.requests())
      if (r.path == "/api/sites") return true;
    return false;
  };
  ASSERT_TRUE(test_support::wait_until(listed, 60s));
  const auto cam = points_on_screen(kCamLon, kCamLat);
  const int x = static_cast<int>(cam.x), y = static_cast<int>(cam.y);
  // The card opens 12 points right of and below the click; the still stands
  // under its title.
  const auto green = [&](const gustline::RgbaImage& im) {
    return count_colour(im, 40, 200, 120, 10, x + 12, y + 12, x + 600, y + 440);
  };
  const auto shot = points_click_until(home.path(), x, y, "webcam.png",
                                       [&](const gustline::RgbaImage& im) { return green(im) >= 20000; });
  ASSERT_TRUE(shot);
  EXPECT_GE(green(*shot), 20000u) << "the still, most of its 256 x 256 points";
  EXPECT_EQ(points_requests(server, "/stills/7.png"), 1u) << "asked for once, however often the card was clicked";
  EXPECT_TRUE(ends_on_sigterm(window));
}

// Six reports of Norman's station 20 minutes apart, newest first, in the weather
// service's own form: the temperature falls through the evening, the
// dewpoint and humidity climb, the wind eases.
std::string points_station_observations() {
  std::string features;
  for (int i = 0; i < 6; ++i) {
    const auto q = [](double v) {
      return fmt::format(R"({{"unitCode":"wmoUnit:x","value":{},"qualityControl":"V"}})", v);
    };
    if (i > 0) features += ",";
    features += fmt::format(
        R"({{"type":"Feature","properties":{{"station":"https://api.weather.gov/stations/KOUN",)"
        R"("timestamp":"2024-05-07T{:02}:{:02}:00+00:00","temperature":{},"dewpoint":{},"relativeHumidity":{},)"
        R"("windSpeed":{},"windGust":{},"windDirection":{},"barometricPressure":{},"seaLevelPressure":{}}}}})",
        (173 - 20 * i) / 60, (173 - 20 * i) % 60, q(21.5 + 1.5 * i), q(15.6 - 1.2 * i), q(65 - 6 * i), q(20 + 4 * i),
        q(37.04), q(350), q(98000), q(101325));
  }
  return R"({"type":"FeatureCollection","features":[)" + features + "]}";
}

// With the Sensors overlay saved on, the "Sensors" page of the drawer shows
// KTLX's nearest station as the loopback weather service gives it: its
// temperature, dewpoint and humidity plots in their colours.
TEST(PointsOnDisplay, TheSensorsPageShowsTheNearestStationsReadings) {
  GUSTLINE_WINDOW_CASE();
  test_support::FixtureServer server;
  server.route_prefix("GET", "/points/", [](const test_support::FixtureRequest&) {
    return test_support::geojson_answer(
        R"({"type":"Feature","properties":{"gridId":"OUN","gridX":45,"gridY":38,)"
        R"("observationStations":"https://api.weather.gov/gridpoints/OUN/45,38/stations"}})");
  });
  test_support::serve_text(server, "/gridpoints/OUN/45,38/stations",
                           R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":)"
                           R"({"stationIdentifier":"KOUN","name":"Norman, Westheimer Airport"}}]})");
  test_support::serve_text(server, "/stations/KOUN/observations", points_station_observations());
  test_support::TempDir home;
  points_settings(home.path(), {"Sensors"});
  auto env = points_env(home.path(), server);
  env["GUSTLINE_TEST_NOW"] = "2024-05-07T03:05:00Z";
  const Child window = points_window(home.path(), env);
  ASSERT_NE(window.pid, -1);
  const Reaper reaper{window.pid};

  // The drawer docks at the left edge, 380 points wide.
  const auto plotted = [](const gustline::RgbaImage& im, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return count_colour(im, r, g, b, 10, 0, 90, 420, static_cast<int>(im.height));
  };
  const auto temperature = [&](const gustline::RgbaImage& im) { return plotted(im, 255, 140, 90); };
  const auto dewpoint = [&](const gustline::RgbaImage& im) { return plotted(im, 120, 200, 140); };
  const auto humidity = [&](const gustline::RgbaImage& im) { return plotted(im, 90, 170, 255); };
  const auto shot = screenshot_when(
      home.path(), "sensors.png",
      [&](const gustline::RgbaImage& im) { return temperature(im) >= 150 && dewpoint(im) >= 150 && humidity(im) >= 150; },
      90s);
  ASSERT_TRUE(shot) << slurp(window.err);
  EXPECT_GE(temperature(*shot), 150u) << "the temperature plot (255, 140, 90)";
  EXPECT_GE(dewpoint(*shot), 150u) << "the dewpoint plot (120, 200, 140)";
  EXPECT_GE(humidity(*shot), 150u) << "the humidity plot (90, 170, 255)";
  EXPECT_GE(points_requests(server, "/stations/KOUN/observations"), 1u);
  EXPECT_TRUE(ends_on_sigterm(window));
}

// With the mini loop saved on, its window stands over the map with its
// dark title bar; its close shuts it and the autosave records the switch off.
TEST(PointsOnDisplay, TheMiniLoopStandsOverTheMapAndItsCloseIsSaved) {
  GUSTLINE_WINDOW_CASE();
  test_support::FixtureServer server;
  test_support::TempDir home;
  points_settings(home.path(), {"MiniLoop"});
  const Child window = points_window(home.path(), points_env(home.path(), server));
  ASSERT_NE(window.pid, -1);
  const Reaper reaper{window.pid};

  // A new window stands first at (60, 60), 340 wide; the title bar is 18
  // points of (24, 24, 24), its close button at the right end.
  const auto title_bar = [](const gustline::RgbaImage& im) { return count_colour(im, 24, 24, 24, 0, 60, 60, 400, 78); };
  const auto shown = screenshot_when(
      home.path(), "mini-loop.png", [&](const gustline::RgbaImage& im) { return title_bar(im) >= 4000; }, 60s);
  ASSERT_TRUE(shown) << slurp(window.err);
  ASSERT_TRUE(click_at(home.path(), 391, 69)) << "xdotool is missing (scripts/setup installs it)";
  const auto closed = screenshot_when(
      home.path(), "mini-loop-closed.png", [&](const gustline::RgbaImage& im) { return title_bar(im) < 400; }, 30s);
  ASSERT_TRUE(closed) << "the mini loop still stands after its close";
  const auto saved_off = [&] {
    const std::string text = slurp(config_dir(home.path()) / "settings.json");
    return !text.empty() && text.find("MiniLoop") == std::string::npos;
  };
  EXPECT_TRUE(test_support::wait_until(saved_off, 30s)) << slurp(config_dir(home.path()) / "settings.json");
  EXPECT_TRUE(ends_on_sigterm(window));
}

}  // namespace
