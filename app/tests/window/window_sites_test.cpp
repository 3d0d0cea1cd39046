// The radar site dialog and the map tools in the real window, on a real X
// server: F3 opens "Select Radar Site", the filter "KLOT" and a row click
// switch the pane to KLOT, whose volume (served by the loopback object store)
// then shows its colours around the site, and the log tells the wait from the
// choice to that first sweep beside the volume's download and decode; a key bound to the `Tool` action
// with `Measure` puts the chip, in the theme's accent, at the bottom right,
// and Escape ends the tool and the chip goes.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <regex>
#include <string>

#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tests/window_support.hpp"
#include "base/rfc3339.hpp"
#include "dezova/features/radar_sites.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;

TEST(SitesXvfb, RunsTheWindowCases) {
  run_suite_under_xvfb("SitesOnDisplay");
}

// The dark theme's accent, #4DA3FF, where the chip's icon and tool name
// stand at the bottom right: above the time bar (its top at 750) and left
// of the colour bar's labels, clear of both.
std::size_t sites_chip_accent(const gustline::RgbaImage& im) {
  return count_colour(im, 77, 163, 255, 40, 975, 705, 1210, 748);
}

// The light echoes of the KLOT volume are greens and teals, which the dark
// map, the sites' labels and the UI's greys do not have.
std::size_t sites_radar_pixels(const gustline::RgbaImage& im) {
  std::size_t n = 0;
  for (std::size_t y = 0; y < im.height; ++y)
    for (std::size_t x = 520; x < std::min<std::size_t>(im.width, 1200); ++x) {
      const auto* p = &im.pixels[(y * im.width + x) * 4];
      n += p[1] > 60 && p[1] > p[0] + 20 && p[1] >= p[2];
    }
  return n;
}

TEST(SitesOnDisplay, ARowPickedInTheSiteDialogShowsThatRadar) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  const std::string bucket(radar_archive::kArchiveBucket);
  test_support::ObjectStoreServer store{{bucket}};
  store.put(bucket, "2026/12/15/KLOT/KLOT20261215_175842_V06", window_test::slurp(volume),
            *base::parse_rfc3339("2026-12-15T17:59:30Z"));
  test_support::TempDir home;
  write_settings_past_first_run(home.path());
  auto env = window_env_without_basemap(home.path());
  add_rewrite(env, "https://" + bucket + ".s3.amazonaws.com", store.server().base_url() + "/" + bucket);
  env["GUSTLINE_TEST_NOW"] = "2026-12-15T18:00:00Z";
  // Over Chicago with another radar's site, which the store does not hold.
  std::string why;
  const Child window =
      open_window({gustline_exe().string(), "gustline://goto/KDVN,-88.08,41.6,9"}, env, home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};
  const auto before = screenshot(home.path(), "other-site.png");
  ASSERT_TRUE(before);
  const std::size_t radar_before = sites_radar_pixels(*before);

  ASSERT_TRUE(press_key(home.path(), "F3"));
  // The dialog opens 460 wide in the middle below the pill, at (410, 80): its
  // filter field on the first line (y 124), the first row of the table under
  // the headers (y 185).
  const std::size_t light_before = count_colour(*before, 230, 230, 230, 30, 410, 80, 870, 420);
  const auto dialog = screenshot_when(home.path(), "site-dialog.png", [&](const gustline::RgbaImage& im) {
    return count_colour(im, 230, 230, 230, 30, 410, 80, 870, 420) > light_before + 300;
  });
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(click_at(home.path(), 590, 124));
  ASSERT_TRUE(type_text(home.path(), "KLOT"));
  const auto filtered = screenshot(home.path(), "site-dialog-klot.png");
  ASSERT_TRUE(filtered);
  ASSERT_TRUE(click_at(home.path(), 550, 185));
  std::size_t radar = 0;
  const auto shown = screenshot_when(
      home.path(), "klot-picked.png",
      [&](const gustline::RgbaImage& im) {
        radar = sites_radar_pixels(im);
        return radar > radar_before + 60;
      },
      180s);
  ASSERT_TRUE(shown);
  EXPECT_GT(radar, radar_before + 60) << "KLOT's echoes around its site once its row was picked";
  // What the user waited and what it is made of, as the benchmarks read it.
  const std::regex waited(R"(radar: KLOT chosen, first sweep on screen after \d+ ms)");
  const std::regex fetched(
      R"(radar: KLOT20261215_175842_V06 downloaded in \d+ ms \(\d+ bytes\), decoded in \d+ ms)");
  std::string log;
  EXPECT_TRUE(test_support::wait_until(
      [&] {
        log = slurp(window.err);
        return std::regex_search(log, waited) && std::regex_search(log, fetched);
      },
      60s, 100ms))
      << "the log tells no wait for the chosen site, or not its volume's download and decode:\n"
      << log;
}

TEST(SitesOnDisplay, AToolKeyShowsTheChipAndEscapeEndsIt) {
  GUSTLINE_WINDOW_CASE();
  test_support::TempDir home;
  const auto config = config_dir(home.path());
  std::filesystem::create_directories(config);
  gustline::Settings settings = gustline::default_settings();
  gustline::Binding measure;
  measure.shortcut.logical_key = gustline::LogicalKey::F2;
  measure.action = gustline::binding_action::Palette{gustline::palette_action::Tool{gustline::MapTool::Measure}};
  settings.keybinds = {measure};
  settings.setup_done = true;  // no welcome window over the map
  ASSERT_TRUE(gustline::try_save_settings_in(config, settings));

  const std::string exe = gustline_exe().string();
  std::string why;
  const Child window =
      open_window({exe, "gustline://goto/KLOT,-88.08,41.6,7"}, window_env_without_basemap(home.path()),
                  home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};

  std::size_t before = 0;
  const auto first = screenshot_when(home.path(), "no-tool.png", [&](const gustline::RgbaImage& im) {
    before = sites_chip_accent(im);
    return true;
  });
  ASSERT_TRUE(first);
  ASSERT_TRUE(press_key(home.path(), "F2")) << "xdotool is missing (scripts/setup installs it)";
  std::size_t with_chip = 0;
  const auto chip = screenshot_when(home.path(), "measure-chip.png", [&](const gustline::RgbaImage& im) {
    with_chip = sites_chip_accent(im);
    return with_chip > before + 20;
  });
  ASSERT_TRUE(chip);
  EXPECT_GT(with_chip, before + 20) << "the chip's icon and name in the accent at the bottom right";

  ASSERT_TRUE(press_key(home.path(), "Escape"));
  std::size_t after = 0;
  const auto gone = screenshot_when(home.path(), "tool-ended.png", [&](const gustline::RgbaImage& im) {
    after = sites_chip_accent(im);
    return after <= before + 5;
  });
  ASSERT_TRUE(gone);
  EXPECT_LE(after, before + 5) << "Escape ended the tool: no chip";
}

// The lit text of "⬇ Download offline pack" at (22, 672)-(172, 694): none
// while a pack runs (the button is greyed).
std::size_t sites_pack_button_lit(const gustline::RgbaImage& im) {
  return count_colour(im, 200, 208, 218, 28, 22, 672, 172, 694);
}
// The grey text of the pack's progress line under the button, past where
// the next section's title would stand.
std::size_t sites_pack_line(const gustline::RgbaImage& im) {
  std::size_t n = 0;
  for (std::size_t y = 698; y < 720 && y < im.height; ++y)
    for (std::size_t x = 100; x < 300 && x < im.width; ++x) {
      const auto* p = &im.pixels[(y * im.width + x) * 4];
      n += p[0] > 90 && p[1] > 90 && p[2] > 90;
    }
  return n;
}

// Holds the first answer of the pack's own zoom until released, so the
// screen can be read while the pack runs; released at the latest when the
// case ends.
struct SitesTileGate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  void release() {
    {
      const std::lock_guard lock(m);
      open = true;
    }
    cv.notify_all();
  }
  void hold() {
    std::unique_lock lock(m);
    cv.wait_for(lock, 300s, [this] { return open; });
  }
};
struct SitesGateRelease {
  SitesTileGate& gate;
  ~SitesGateRelease() { gate.release(); }
};

TEST(SitesOnDisplay, AnOfflinePackFetchesEachTileOfTheViewOnce) {
  GUSTLINE_WINDOW_CASE();
  SitesTileGate gate;
  std::atomic<bool> held{false};
  test_support::FixtureServer tiles;
  const std::string tile = striped_tile_png();
  tiles.route_prefix("GET", "/", [&](const test_support::FixtureRequest& r) {
    if (r.path.starts_with("/t/10/") && !held.exchange(true)) gate.hold();
    return test_support::FixtureResponse{200, {{"Content-Type", "image/png"}}, tile};
  });
  const SitesGateRelease release_at_end{gate};  // before the server stops
  test_support::TempDir home;
  const auto config = config_dir(home.path());
  std::filesystem::create_directories(config);
  gustline::Settings settings = gustline::default_settings();
  // A raster basemap whose tiles stop at zoom 10: at zoom 9 the pack is the
  // view's tiles at 9 and 10 and the terrain under it.
  settings.basemap = "custom";
  settings.custom_tile_url = "https://tiles.custom.test/t/{z}/{x}/{y}.png";
  settings.custom_tile_max_z = 10;
  settings.pack_include_vector = false;
  settings.setup_done = true;  // no welcome window over the map
  ASSERT_TRUE(gustline::try_save_settings_in(config, settings));
  auto env = window_env_without_basemap(home.path());
  add_rewrite(env, "https://tiles.custom.test", tiles.base_url());
  add_rewrite(env, "https://s3.amazonaws.com", tiles.base_url());  // the terrain tiles
  add_rewrite(env, "https://" + std::string(radar_archive::kArchiveBucket) + ".s3.amazonaws.com",
              "http://127.0.0.1:" + std::to_string(test_support::free_loopback_port()));
  std::string why;
  const Child window =
      open_window({gustline_exe().string(), "gustline://goto/KTLX,-97.4,35.6,9"}, env, home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};

  bool tiled = false;
  const auto map = screenshot_when(home.path(), "pack-map.png", [&](const gustline::RgbaImage& im) {
    return tiled = count_colour(im, 230, 30, 200, 8) > im.width * im.height / 2;
  });
  ASSERT_TRUE(map && tiled) << "the basemap's tiles are not on screen";
  ASSERT_TRUE(click_at(home.path(), 28, 29));
  const auto panel = screenshot_when(home.path(), "pack-panel.png", [](const gustline::RgbaImage& im) {
    return count_colour(im, 230, 30, 200, 8, 20, 300, 300, 700) < 280 * 400 / 10;
  });
  ASSERT_TRUE(panel);
  // "Startup & offline" at the Map section's end (under the section's hint,
  // two lines at the panel's width) opens; three notches of the wheel bring
  // "⬇ Download offline pack" up to (97, 683), its progress line under it.
  ASSERT_TRUE(click_at(home.path(), 107, 708));
  // The wheel must reach a frame after the one that opened the section: in
  // the same frame the scroll is held to the closed panel's height, and the
  // button stops lower down. The header's arrow turning down shows it open.
  const auto rows_below_header_changed = [&](const gustline::RgbaImage& im) {
    std::size_t changed = 0;
    for (std::size_t y = 699; y < 718 && y < im.height && y < panel->height; ++y)
      for (std::size_t x = 26; x < 52 && x < im.width && x < panel->width; ++x)
        changed += std::memcmp(&im.pixels[(y * im.width + x) * 4], &panel->pixels[(y * panel->width + x) * 4], 3) != 0;
    return changed > 12;
  };
  const auto opened = screenshot_when(home.path(), "pack-section.png", rows_below_header_changed);
  ASSERT_TRUE(opened && rows_below_header_changed(*opened)) << "\"Startup & offline\" did not open";
  ASSERT_TRUE(scroll_at(home.path(), 160, 645, 3));
  bool ready = false;
  const auto rows = screenshot_when(home.path(), "pack-rows.png", [&](const gustline::RgbaImage& im) {
    return ready = sites_pack_button_lit(im) > 60 && sites_pack_line(im) < 10;
  });
  ASSERT_TRUE(rows && ready) << "no enabled download button at its place";
  const std::size_t asked_before = tiles.request_count();

  ASSERT_TRUE(click_at(home.path(), 97, 683));
  ASSERT_TRUE(test_support::wait_until(
      [&] { return window_test::slurp(window.err).find("offline pack: ") != std::string::npos; }, 60s))
      << window_test::slurp(window.err);
  // The first tile of zoom 10 is held: the pack runs, its button greyed and
  // its progress line under it.
  bool running = false;
  const auto progress = screenshot_when(home.path(), "pack-running.png", [&](const gustline::RgbaImage& im) {
    return running = sites_pack_button_lit(im) < 10 && sites_pack_line(im) > 40;
  });
  ASSERT_TRUE(progress && running) << "no progress while the pack runs";
  gate.release();
  ASSERT_TRUE(test_support::wait_until(
      [&] { return window_test::slurp(window.err).find("offline pack: done") != std::string::npos; }, 120s))
      << window_test::slurp(window.err);
  bool done = false;
  const auto finished = screenshot_when(home.path(), "pack-done.png", [&](const gustline::RgbaImage& im) {
    return done = sites_pack_button_lit(im) > 60 && sites_pack_line(im) > 40;
  });
  EXPECT_TRUE(finished && done) << "the button is not back, or the counts went";

  const std::string log = window_test::slurp(window.err);
  std::size_t total = 0, fetched = 0, of = 0, failed = 0;
  const auto start_at = log.find("offline pack: ");
  ASSERT_EQ(std::sscanf(log.c_str() + start_at, "offline pack: %zu tiles to fetch", &total), 1) << log;
  const auto done_at = log.find("offline pack: done");
  ASSERT_EQ(std::sscanf(log.c_str() + done_at, "offline pack: done, %zu of %zu tiles, %zu failed", &fetched, &of,
                        &failed),
            3)
      << log;
  EXPECT_EQ(of, total);
  EXPECT_EQ(fetched, total);
  EXPECT_EQ(failed, 0u);
  // Zoom 10 is in no tile the map showed: the pack asked for every tile of
  // its list once, the view's at zoom 10 and the terrain under it.
  const auto requests = tiles.requests();
  std::map<std::string, int> times;
  for (const auto& r : requests) ++times[r.path];
  for (const auto& [path, n] : times) EXPECT_EQ(n, 1) << path << " asked for more than once";
  EXPECT_EQ(requests.size() - asked_before, total) << "the pack asked for what it did not list";
  std::size_t z10 = 0, terrain = 0;
  for (std::size_t i = asked_before; i < requests.size(); ++i) {
    z10 += requests[i].path.starts_with("/t/10/");
    terrain += requests[i].path.starts_with("/elevation-tiles-prod/terrarium/10/");
  }
  EXPECT_GT(z10, 40u);
  EXPECT_GT(terrain, 0u);
  EXPECT_EQ(z10 + terrain, total) << "the view's tiles at zoom 9 were on disk already";
}

// The Midway radar's pin stands inside the severe thunderstorm warning over
// the city, by its south-west edge: a click on that edge's outline beside
// the pin (off the pin's mark) opens the warning's cards, and the pane
// keeps its radar.
TEST(SitesOnDisplay, AClickOnAWarningsEdgeBesideARadarPinOpensTheWarning) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  KlotWarningsWindow w(klot);
  ASSERT_TRUE(w.save(KlotWarningsWindow::settings()));
  std::string why;
  ASSERT_TRUE(w.open(why)) << why;
  const Reaper reaper{w.window.pid};
  const auto* tmdw = dezova::find_radar_site("TMDW");
  ASSERT_NE(tmdw, nullptr);
  const gustline::ScreenPoint pin = gustline::project_to_screen(w.pane(), kScreenPane, tmdw->lon, tmdw->lat);
  const int x = static_cast<int>(std::lround(pin.x - 6)), y = static_cast<int>(std::lround(pin.y + 3));
  // The cards open at the click, to its right, framed in the warning's
  // amber; the warning's own outline stays left of where they are counted.
  const auto amber = [&](const gustline::RgbaImage& im) {
    return count_colour(im, 255, 165, 0, 24, x + 40, y - 300, x + 500, y + 300);
  };
  ASSERT_TRUE(move_pointer(w.dir(), x, y));
  const auto before = w.settled("edge-before.png", {x + 40, y - 300, x + 500, y + 300});
  ASSERT_TRUE(before) << "the scan and the warnings never settled on screen\n" << slurp(w.window.err);
  ASSERT_LT(amber(*before), 50u) << "amber beside the click before it";
  ASSERT_TRUE(click_at(w.dir(), x, y));
  std::size_t framed = 0;
  (void)screenshot_when(w.dir(), "edge-cards.png", [&](const gustline::RgbaImage& im) {
    framed = amber(im);
    return framed > 300;
  });
  EXPECT_GT(framed, 300u) << "the warning's cards did not open beside the click";

  ASSERT_TRUE(ends_on_sigterm(w.window));
  test_support::ScopedEnv config("XDG_CONFIG_HOME", (w.dir() / "config").c_str());
  const auto saved = gustline::read_settings_as_stored();
  ASSERT_TRUE(saved.last_view) << slurp(w.window.err);
  EXPECT_EQ(saved.last_view->site, "KLOT") << "the click beside the pin switched radars";
}

}  // namespace
