// Chase mode in the real window: a fake gpsd (gpsfake feeding a real gpsd)
// drives past KLOT; "Connect GPS (gpsd)" in the App menu starts the reader, chase mode
// points the pane at KLOT, whose archived volume a loopback object store
// serves, and the map shows KLOT's radar colours over the striped tiles.
// The chase log grows with the drive, and the last view saved at SIGTERM
// is KLOT's. A GPX track opened through the dialog (answered by the test
// seam) is reported in a toast: a good file with its point count, a file
// with a single point as holding none to replay.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tests/window_support.hpp"
#include "app/tiles/vector_source.hpp"
#include "base/fs.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/data.hpp"
#include "test-support/gps_fake.hpp"
#include "test-support/http_server.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;

TEST(ChaseXvfb, RunsTheWindowCases) { window_test::run_suite_under_xvfb("ChaseOnDisplay"); }

// The radar's colours over the striped tiles: the light echoes of that
// night are greens and teals (green above red, and not below blue), which
// neither the magenta tile, its black stripes, the sites' blue labels nor
// the UI's greys have.
bool chase_window_radar_pixel(const std::uint8_t* p) { return p[1] > 60 && p[1] > p[0] + 20 && p[1] >= p[2]; }

TEST(ChaseOnDisplay, ThePaneFollowsTheFakeDaemonsDrivePastKlot) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  test_support::TempDir home;
  // The chase log on: the chase rows show, and the drive is recorded.
  gustline::Settings settings = gustline::default_settings();
  settings.chase_log = true;
  settings.setup_done = true;  // no welcome window over the map
  ASSERT_TRUE(gustline::try_save_settings_in(config_dir(home.path()), settings));

  // The drive: eastward along 41.58 N past the radar, a fix every 0.3 s.
  std::vector<test_support::NmeaFix> drive;
  for (int i = 0; i < 160; ++i) drive.push_back({41.58, -88.40 + 0.002 * i, true});
  test_support::write_nmea_log(home.path() / "drive.nmea", drive);
  const test_support::SharedBindPort held_gpsd_port;
  const auto gpsd_port = held_gpsd_port.port();

  const std::string bucket(radar_archive::kArchiveBucket);
  test_support::ObjectStoreServer store{{bucket}};
  store.put(bucket, "2022/03/17/KLOT/KLOT20220317_000842_V06", slurp(volume), base::SysTime{});
  test_support::FixtureServer tiles;
  const std::string tile = striped_tile_png();
  serve_tile(tiles, tile);
  auto env = window_env_without_basemap(home.path());
  add_rewrite(env, test_support::ObjectStoreServer::public_url(bucket), store.server().base_url() + "/" + bucket);
  add_rewrite(env, "https://tile.openstreetmap.org", tiles.base_url());
  env["GUSTLINE_TEST_NOW"] = "2022-03-17T00:20:00Z";
  env["GUSTLINE_TEST_GPSD_PORT"] = std::to_string(gpsd_port);

  std::string why;
  const Child window = open_window({"gustline://goto/KTLX,-97.3,35.3,7,bm:osm"}, env, home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};
  // The receiver starts its drive once the window is up.
  test_support::GpsFake fake(home.path() / "drive.nmea", gpsd_port, 0.3);
  ASSERT_TRUE(fake.started()) << "gpsfake is not installed (scripts/setup installs gpsd-clients)";
  // The chase rows are the App menu's, at the end of the panel the pill
  // opens; the panel covers the striped tiles at the left.
  ASSERT_TRUE(connect_gps_through_app_menu(home.path(), window.err, why, [](const gustline::RgbaImage& im) {
    return count_colour(im, 230, 30, 200, 8, 20, 300, 300, 700) < 280 * 400 / 10;
  })) << why;
  std::size_t radar = 0;
  const auto shot = screenshot_when(
      home.path(), "chase.png",
      [&](const gustline::RgbaImage& im) {
        radar = 0;
        // Around the fix in the middle of the map, clear of the panel.
        for (std::size_t y = 200; y < 600 && y < im.height; ++y)
          for (std::size_t x = 340; x < 940 && x < im.width; ++x)
            radar += chase_window_radar_pixel(&im.pixels[(y * im.width + x) * 4]);
        return radar > 40;
      },
      120s);
  ASSERT_TRUE(shot);
  EXPECT_GT(radar, 40u) << "KLOT's radar colours are not on screen";
  bool klot_listed = false;
  for (const auto& r : store.requests()) klot_listed |= r.query.find("KLOT") != std::string::npos;
  EXPECT_TRUE(klot_listed) << "the pane never asked for KLOT's volumes";

  EXPECT_TRUE(ends_on_sigterm(window));
  const std::string saved = slurp(config_dir(home.path()) / "settings.json");
  EXPECT_NE(saved.find("\"KLOT\""), std::string::npos) << "the last view is not KLOT's";
}

// Chase mode with "Share my position" off (as a new home has it): the user
// standing at a fix north-west of KLOT sees the own-position marker, the
// blue disc with its white rim, where the fix is: the middle of the pane
// the chase centres on it. Before, the marker needed sharing on.
TEST(ChaseOnDisplay, TheOwnPositionMarkerStandsAtTheFixWithSharingOff) {
  GUSTLINE_WINDOW_CASE();
  test_support::TempDir home;
  gustline::Settings settings = gustline::default_settings();
  settings.chase_log = true;  // the chase rows show, with "Connect GPS (gpsd)"
  settings.setup_done = true;
  ASSERT_FALSE(settings.share_position);
  ASSERT_TRUE(gustline::try_save_settings_in(config_dir(home.path()), settings));

  std::vector<test_support::NmeaFix> fixes(400, test_support::NmeaFix{41.70, -88.20, true});
  test_support::write_nmea_log(home.path() / "spot.nmea", fixes);
  const test_support::SharedBindPort held_gpsd_port;
  const auto gpsd_port = held_gpsd_port.port();
  // KLOT's listing answers from loopback, empty: no radar colours near the marker.
  const std::string bucket(radar_archive::kArchiveBucket);
  test_support::ObjectStoreServer store{{bucket}};
  auto env = window_env_without_basemap(home.path());
  add_rewrite(env, test_support::ObjectStoreServer::public_url(bucket), store.server().base_url() + "/" + bucket);
  env["GUSTLINE_TEST_NOW"] = "2022-03-17T00:20:00Z";
  env["GUSTLINE_TEST_GPSD_PORT"] = std::to_string(gpsd_port);

  std::string why;
  const Child window = open_window({"gustline://goto/KTLX,-97.3,35.3,7"}, env, home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};
  test_support::GpsFake fake(home.path() / "spot.nmea", gpsd_port, 0.3);
  ASSERT_TRUE(fake.started()) << "gpsfake is not installed (scripts/setup installs gpsd-clients)";
  ASSERT_TRUE(connect_gps_through_app_menu(home.path(), window.err, why)) << why;
  // The pill closes the panel again, so nothing covers the map's middle.
  ASSERT_TRUE(click_at(home.path(), kPanelToggleX, kPanelToggleY));

  // The marker's colour (60, 140, 255) in a box round the screen's middle;
  // the disc is the leftmost cluster, its "You" label stands right of it.
  constexpr int kMidX = 640, kMidY = 400, kBox = 60;
  std::optional<std::pair<double, double>> disc;
  std::size_t rim = 0;
  const auto shot = screenshot_when(
      home.path(), "marker.png",
      [&](const gustline::RgbaImage& im) {
        std::vector<std::pair<int, int>> blue;
        for (int y = kMidY - kBox; y < kMidY + kBox; ++y)
          for (int x = kMidX - kBox; x < kMidX + kBox; ++x) {
            const auto* p = &im.pixels[(static_cast<std::size_t>(y) * im.width + static_cast<std::size_t>(x)) * 4];
            if (std::abs(p[0] - 60) <= 10 && std::abs(p[1] - 140) <= 10 && p[2] >= 240) blue.push_back({x, y});
          }
        if (blue.size() < 20) return false;
        int left = kMidX + kBox;
        for (const auto& [x, y] : blue) left = std::min(left, x);
        double sx = 0, sy = 0;
        std::size_t n = 0;
        for (const auto& [x, y] : blue)
          if (x <= left + 10) sx += x, sy += y, ++n;
        if (n < 15) return false;
        disc = std::pair{sx / double(n), sy / double(n)};
        rim = count_colour(im, 255, 255, 255, 20, static_cast<int>(disc->first) - 8, static_cast<int>(disc->second) - 8,
                           static_cast<int>(disc->first) + 9, static_cast<int>(disc->second) + 9);
        return rim >= 10;
      },
      120s);
  ASSERT_TRUE(shot && disc) << "no own-position marker near the middle\n" << slurp(window.err);
  EXPECT_NEAR(disc->first, kMidX, 4) << "the marker is not at the fix";
  EXPECT_NEAR(disc->second, kMidY, 4) << "the marker is not at the fix";
  EXPECT_GE(rim, 10u) << "the disc's white rim";

  EXPECT_TRUE(ends_on_sigterm(window));
}

// A drive another program recorded, in GPX 1.1's own form.
std::string chase_window_gpx(std::size_t points) {
  std::string gpx =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"phone\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
      " <trk><name>Evening drive</name><trkseg>\n";
  for (std::size_t i = 0; i < points; ++i)
    gpx += fmt::format("  <trkpt lat=\"41.58{}\" lon=\"-88.3{}\"><time>2022-03-17T00:0{}:00Z</time></trkpt>\n", i, i,
                       i);
  return gpx + " </trkseg></trk>\n</gpx>\n";
}

// Toasts stand at the top right, below the top bar; their border is in the
// kind's colour ((61, 213, 107) for good news, (220, 90, 90) for an error,
// the accent for information).
std::size_t chase_window_toast_border(const gustline::RgbaImage& im, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const int w = static_cast<int>(im.width);
  return count_colour(im, r, g, b, 12, w - 460, 300, w, 720);
}

TEST(ChaseOnDisplay, AGpxOpenedThroughTheDialogIsToasted) {
  GUSTLINE_WINDOW_CASE();
  test_support::TempDir home;
  gustline::Settings settings = gustline::default_settings();
  settings.setup_done = true;  // no welcome window over the map
  settings.accent = gustline::Rgb{40, 190, 250};  // an information toast's border, told apart
  gustline::Binding replay;
  replay.shortcut.logical_key = gustline::LogicalKey::F7;
  replay.action = gustline::binding_action::Palette{gustline::palette_action::OpenWindow{gustline::WindowKind::ChaseReplay}};
  settings.keybinds = {replay};
  ASSERT_TRUE(gustline::try_save_settings_in(config_dir(home.path()), settings));
  // The dialog answers with this path every time; its contents change
  // between the two picks.
  const auto track = home.path() / "drive.gpx";
  ASSERT_TRUE(base::write_file_atomic(track, chase_window_gpx(3)));
  auto env = window_env_without_basemap(home.path());
  env["GUSTLINE_TEST_DIALOG_ANSWER"] = track.string();
  std::string why;
  const Child window = open_window({"gustline://goto/KLOT,-88.08,41.6,7"}, env, home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};
  ASSERT_TRUE(press_key(home.path(), "F7")) << "xdotool is missing (scripts/setup installs it)";
  ASSERT_TRUE(screenshot_when(home.path(), "replay.png", [](const gustline::RgbaImage&) { return true; }));

  // "Open GPX…" is the first button of the window's first row (the window
  // stands left of the button column); the pick answers a later frame.
  // A click every 3 s until the toast shows: each toast lives 4 s, so the
  // stack never grows past the strip looked at.
  const auto pick_until_toasted = [&](const std::string& name, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::size_t border = 0;
    test_support::wait_until(
        [&] {
          click_at(home.path(), 825, 85);
          (void)screenshot_when(
              home.path(), name,
              [&](const gustline::RgbaImage& im) {
                border = chase_window_toast_border(im, r, g, b);
                return border > 200;
              },
              3s);
          return border > 200;
        },
        60s, 1ms);
    return border;
  };
  EXPECT_GT(pick_until_toasted("loaded.png", 61, 213, 107), 200u) << "no good-news toast for the loaded track";
  // The same pick now finds a single point: nothing to replay.
  ASSERT_TRUE(base::write_file_atomic(track, chase_window_gpx(1)));
  EXPECT_GT(pick_until_toasted("one_point.png", 220, 90, 90), 200u)
      << "no error toast for the one-point file\n" << slurp(window.err);

  EXPECT_TRUE(ends_on_sigterm(window));
}

}  // namespace
