// The frame's fetch starts and overlay mesh in the real window, on a real X
// server: a loopback server plays the alerts service, the aviation service
// (METARs) and a placefile host; the screen must show the placefile's polygon
// and the warning's outline, the METARs are asked for once in the view's box
// grown by a fifth, and F8 puts the OBS hint's dark box at the top right.
// A second placefile with an icon sheet puts the sheet's second cell and a
// text label where their points lie, and asks for the sheet once.

#include <signal.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/headless/offscreen.hpp"
#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tests/window_support.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/observations/buoys.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/alerts_service.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;

TEST(StagesXvfb, RunsTheWindowCases) {
  run_suite_under_xvfb("StagesOnDisplay");
}

// A colour no basemap, radar table or warning uses.
constexpr std::uint8_t kShapeRgb[3] = {20, 230, 90};

// One filled polygon north-east of the view's centre.
constexpr const char* kPlacefile =
    "Title: one shape\n"
    "Color: 20 230 90\n"
    "Polygon:\n"
    "35.75, -97.15\n"
    "35.75, -96.75\n"
    "36.05, -96.75\n"
    "36.05, -97.15\n"
    "End:\n";

TEST(StagesOnDisplay, PlacefileShapesWarningOutlinesAndTheMetarStart) {
  GUSTLINE_WINDOW_CASE();
  test_support::FixtureServer web;
  test_support::serve_text(web, "/alerts/active", test_support::alerts_fixture("active.geojson"));
  test_support::serve_alert_zones(web);
  test_support::serve_text(web, "/pf.txt", kPlacefile, 200, "text/plain");
  test_support::serve_text(web, "/api/data/metar", test_support::source_fixture("dezova/tests/fixtures/aviation/metar.json"),
                           200, "application/json");
  test_support::serve_text(web, "/api/data/taf", "[]", 200, "application/json");

  test_support::TempDir home;
  const auto config = config_dir(home.path());
  std::filesystem::create_directories(config);
  gustline::Settings settings = gustline::default_settings();
  settings.placefiles = {gustline::PlacefileConfig{web.base_url() + "/pf.txt", true, 1.0f}};
  settings.overlays_on = {"Alerts", "Metar"};
  settings.setup_done = true;  // no welcome window over the map
  ASSERT_TRUE(gustline::try_save_settings_in(config, settings));

  auto env = window_env_without_basemap(home.path());
  for (std::string_view host : {dezova::service::kNwsApi, dezova::service::kAviationWeather, dezova::service::kBuoyCenter})
    add_rewrite(env, std::string(host), web.base_url());
  const std::string exe = gustline_exe().string();
  std::string why;
  const Child window = open_window({exe, "gustline://goto/KTLX,-97.4,35.6,8"}, env, home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};

  // The tornado warning's outline is red over the dark map.
  const std::uint8_t stroke[3] = {255, 0, 0};
  std::size_t shape = 0, outline = 0;
  const auto shot = screenshot_when(home.path(), "stages.png", [&](const gustline::RgbaImage& im) {
    shape = count_colour(im, kShapeRgb[0], kShapeRgb[1], kShapeRgb[2], 12);
    outline = count_colour(im, stroke[0], stroke[1], stroke[2], 45);
    return shape > 1000 && outline > 50;
  });
  ASSERT_TRUE(shot) << "no screenshot";
  EXPECT_GT(shape, 1000u) << "the placefile's polygon is not on screen";
  EXPECT_GT(outline, 50u) << "the warning's outline is not on screen";

  // One METAR request, for the view's box grown by a fifth on each side.
  std::vector<test_support::FixtureRequest> metars;
  for (const auto& r : web.requests())
    if (r.path == "/api/data/metar") metars.push_back(r);
  std::string asked;
  for (const auto& r : metars) asked += r.target + "\n";
  ASSERT_EQ(metars.size(), 1u) << asked;
  const auto bbox = metars[0].query_param("bbox");
  ASSERT_TRUE(bbox);
  double south = 0, west = 0, north = 0, east = 0;
  ASSERT_EQ(std::sscanf(bbox->c_str(), "%lf,%lf,%lf,%lf", &south, &west, &north, &east), 4) << *bbox;
  // 1280 points at zoom 8 are 7.03125 degrees wide; grown by a fifth of that each side.
  const double width = 1280.0 * 360 / (256 * 256);
  EXPECT_NEAR(east - west, 1.4 * width, 0.05) << *bbox;
  EXPECT_NEAR((east + west) / 2, -97.4, 0.05) << *bbox;
  EXPECT_NEAR((north + south) / 2, 35.6, 0.3) << *bbox;

  // F8: the OBS hint at the top right, a box darker than the map with the hint's light text in it.
  const auto hint_pixels = [](const gustline::RgbaImage& im) {
    const int w = static_cast<int>(im.width);
    return std::pair{count_colour(im, 0, 0, 0, 4, w - 300, 10, w - 10, 40),
                     // The hint's grey text over its half-dark box.
                     count_colour(im, 160, 160, 160, 45, w - 300, 10, w - 10, 40)};
  };
  const auto [dark_before, text_before] = hint_pixels(*shot);
  ASSERT_TRUE(press_key(home.path(), "F8"));
  std::pair<std::size_t, std::size_t> after{};
  const auto hinted = screenshot_when(home.path(), "obs.png", [&](const gustline::RgbaImage& im) {
    after = hint_pixels(im);
    return after.first > dark_before + 1500 && after.second > text_before + 40;
  });
  ASSERT_TRUE(hinted);
  EXPECT_GT(after.first, dark_before + 1500) << "no dark box at the top right after F8";
  EXPECT_GT(after.second, text_before + 40) << "no hint text in it";

  ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(window, 60s), 0) << slurp(window.err);
}

// The icon sheet: two 32 x 32 cells side by side, the first magenta, the
// second orange; the placefile's icon is the second.
constexpr std::uint8_t kFirstCellRgb[3] = {200, 40, 160};
constexpr std::uint8_t kSecondCellRgb[3] = {240, 150, 20};
// The label's colour, which nothing else on the dark map has.
constexpr std::uint8_t kLabelRgb[3] = {250, 220, 40};

std::string stages_icon_sheet_png(const std::filesystem::path& dir) {
  std::vector<std::uint8_t> rgba(64 * 32 * 4);
  for (std::size_t y = 0; y < 32; ++y)
    for (std::size_t x = 0; x < 64; ++x) {
      const std::uint8_t* c = x < 32 ? kFirstCellRgb : kSecondCellRgb;
      std::uint8_t* p = &rgba[(y * 64 + x) * 4];
      p[0] = c[0];
      p[1] = c[1];
      p[2] = c[2];
      p[3] = 255;
    }
  const auto path = dir / "sheet.png";
  if (!gustline::encode_png(path, rgba, 64, 32)) return {};
  return slurp(path);
}

TEST(StagesOnDisplay, PlacefileIconsAndLabelsStandAtTheirPoints) {
  GUSTLINE_WINDOW_CASE();
  test_support::TempDir home;
  const std::string sheet = stages_icon_sheet_png(home.path());
  ASSERT_FALSE(sheet.empty());
  test_support::FixtureServer web;
  test_support::serve_text(web, "/icons/sheet.png", sheet, 200, "image/png");
  // North-east of the view's centre the icon (cell 2, upright), south-west
  // the label; the centre is 640 x 400 on the 1280 x 800 screen at zoom 8.
  const std::string placefile = "Title: symbols\n"
                                "Color: 255 255 255\n"
                                "IconFile: 1, 32, 32, 16, 16, \"" +
                                web.base_url() +
                                "/icons/sheet.png\"\n"
                                "Icon: 35.9, -97.0, 0, 1, 2, \"second cell\"\n"
                                "Color: 250 220 40\n"
                                "Text: 35.3, -97.8, 1, \"NORMAN\"\n";
  test_support::serve_text(web, "/sym.txt", placefile, 200, "text/plain");

  const auto config = config_dir(home.path());
  std::filesystem::create_directories(config);
  gustline::Settings settings = gustline::default_settings();
  settings.placefiles = {gustline::PlacefileConfig{web.base_url() + "/sym.txt", true, 1.0f}};
  settings.overlays_on = {};
  settings.setup_done = true;  // no welcome window over the map
  ASSERT_TRUE(gustline::try_save_settings_in(config, settings));
  auto env = window_env_without_basemap(home.path());
  // The radar's archive is a loopback port nobody listens on.
  add_rewrite(env, "https://" + std::string(radar_archive::kArchiveBucket) + ".s3.amazonaws.com",
              "http://127.0.0.1:" + std::to_string(test_support::free_loopback_port()));
  std::string why;
  const Child window = open_window({"gustline://goto/KTLX,-97.4,35.6,8"}, env, home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};

  // 1 degree of longitude is 182 points at zoom 8, 0.3 degree of latitude
  // about 67 there: the icon near (713, 333), the label near (567, 467).
  std::size_t icon = 0, wrong_cell = 0, label = 0, label_elsewhere = 0;
  const auto shot = screenshot_when(home.path(), "symbols.png", [&](const gustline::RgbaImage& im) {
    icon = count_colour(im, kSecondCellRgb[0], kSecondCellRgb[1], kSecondCellRgb[2], 20, 660, 270, 770, 400);
    wrong_cell = count_colour(im, kFirstCellRgb[0], kFirstCellRgb[1], kFirstCellRgb[2], 20);
    label = count_colour(im, kLabelRgb[0], kLabelRgb[1], kLabelRgb[2], 40, 500, 420, 640, 520);
    label_elsewhere = count_colour(im, kLabelRgb[0], kLabelRgb[1], kLabelRgb[2], 40, 660, 0, 1280, 400);
    return icon > 600 && label > 20;
  });
  ASSERT_TRUE(shot) << "no screenshot";
  EXPECT_GT(icon, 600u) << "the sheet's second cell is not at the icon's point";
  EXPECT_LT(icon, 32u * 32u + 200u) << "one 32-point icon, not more";
  EXPECT_EQ(wrong_cell, 0u) << "the first cell of the sheet is drawn";
  EXPECT_GT(label, 20u) << "the label's text is not at its point";
  EXPECT_EQ(label_elsewhere, 0u) << "label colour where only the icon stands";

  std::size_t sheets = 0;
  for (const auto& r : web.requests()) sheets += r.path == "/icons/sheet.png";
  EXPECT_EQ(sheets, 1u) << "the sheet is fetched once";

  ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(window, 60s), 0) << slurp(window.err);
}

}  // namespace
