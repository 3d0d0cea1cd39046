// The map pane's radar data in the real window: a real KLOT volume served by
// the loopback object store on the day the window's clock reads, a link to
// the radar, the moment keys and the reload key.

#include <signal.h>

#include <gtest/gtest.h>

#include <fmt/chrono.h>
#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/render/colormap.hpp"
#include "app/settings/records.hpp"
#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tests/window_support.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/data.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;

TEST(PaneXvfb, RunsTheWindowCases) {
  run_suite_under_xvfb("PaneOnDisplay");
}

// The real KLOT volume in the loopback object store on the day the window's
// clock reads, the window's folders and its environment sending the radar
// buckets to the store.
struct PaneWindowKlot {
  const std::string archive{radar_archive::kArchiveBucket};
  const std::string chunks{radar_archive::kChunksBucket};
  const std::string level3{"unidata-nexrad-level3"};
  test_support::TempDir home;
  test_support::ObjectStoreServer store{{archive, chunks, level3}};
  std::map<std::string, std::string> env;
  Child window;
  std::string why;  // what kept the window from drawing

  explicit PaneWindowKlot(const std::filesystem::path& volume) {
    const auto day = std::chrono::sys_days{std::chrono::year{2022} / 3 / 17};
    store.put(archive, "2022/03/17/KLOT/KLOT20220317_000842_V06", window_test::slurp(volume), day + 9min);
    std::filesystem::create_directories(config_dir(home.path()));
    env = window_env_without_basemap(home.path());
    for (const auto& bucket : {archive, chunks, level3})
      add_rewrite(env, test_support::ObjectStoreServer::public_url(bucket),
                  store.server().base_url() + "/" + bucket);
    env["GUSTLINE_TEST_NOW"] = "2022-03-17T00:12:00Z";
  }
  // Settings without the first-run guide and the starter workspaces.
  static gustline::Settings settings() {
    gustline::Settings s = gustline::default_settings();
    s.setup_done = true;
    s.seeded_workspaces = true;
    return s;
  }
  bool save(const gustline::Settings& s) const {
    return bool(gustline::try_save_settings_in(config_dir(home.path()), s));
  }
  // The same with the day listed again only by the reload key.
  static gustline::Settings settings_listing_on_reload() {
    gustline::Settings s = settings();
    s.poll_interval_secs = 3600;
    return s;
  }
  ~PaneWindowKlot() { const Reaper reaper{window.pid}; }
  // Saves `s` and opens the window through `link`, ended with the case;
  // false with `why` when the save failed or the window never drew.
  bool open(const gustline::Settings& s,
            const std::string& link = "gustline://goto/KLOT,-88.0847,41.6044,9") {
    if (!save(s)) {
      why = "the settings could not be saved";
      return false;
    }
    window = open_window({link}, env, home.path(), why);
    return window.pid != -1;
  }
};

TEST(PaneOnDisplay, AKlotLinkShowsReflectivityThenVelocityAndF5ListsTheDayAgain) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  PaneWindowKlot klot(volume);
  ASSERT_TRUE(klot.open(PaneWindowKlot::settings_listing_on_reload())) << klot.why;
  const auto& home = klot.home;
  auto& store = klot.store;
  const std::string& archive = klot.archive;

  const auto ref = table_colours("REF"), vel = table_colours("VEL");
  ASSERT_FALSE(ref.empty());
  ASSERT_FALSE(vel.empty());
  // The radar sits in the middle of the map: a box around it.
  const std::array<int, 4> box{340, 100, 940, 700};
  std::size_t ref_px = 0, vel_px = 0;
  const auto reflectivity = screenshot_when(home.path(), "klot-ref.png", [&](const gustline::RgbaImage& im) {
    ref_px = own_colours(im, ref, vel, box);
    return ref_px > 1000;
  }, 120s);
  ASSERT_TRUE(reflectivity);
  EXPECT_GT(ref_px, 1000u) << "no reflectivity around KLOT\n" << slurp(klot.window.err);

  ASSERT_TRUE(press_key(home.path(), "2")) << "xdotool is missing (scripts/setup installs it)";
  const auto velocity = screenshot_when(home.path(), "klot-vel.png", [&](const gustline::RgbaImage& im) {
    vel_px = own_colours(im, vel, ref, box);
    ref_px = own_colours(im, ref, vel, box);
    return vel_px > 1000 && ref_px < vel_px / 4;
  });
  ASSERT_TRUE(velocity);
  EXPECT_GT(vel_px, 1000u) << "no velocity colours after key 2";
  EXPECT_LT(ref_px, vel_px / 4) << "reflectivity still drawn after key 2";

  // The reload key lists the day again (the newest volume's own listings aside).
  EXPECT_TRUE(test_support::wait_until([&] { return store.list_count(archive) >= 1; }, 60s));
  const std::size_t listed = store.list_count(archive);
  // A loaded machine may draw no frame while the key is held: pressed again until it counts.
  EXPECT_TRUE(test_support::wait_until(
      [&] { return press_key(home.path(), "F5") && store.list_count(archive) > listed; }, 90s))
      << "F5 asked the store for nothing";

  EXPECT_TRUE(ends_on_sigterm(klot.window));
}

// The pane's status line on the real screen with the KLOT volume drawn: a
// failed listing's line stands whole above the time bar instead of under it.
TEST(PaneOnDisplay, TheStatusLineStandsAboveTheTimeBar) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  PaneWindowKlot klot(volume);
  ASSERT_TRUE(
      klot.open(PaneWindowKlot::settings_listing_on_reload(), "gustline://goto/KLOT,-88.0847,41.6044,10"))
      << klot.why;
  const auto& home = klot.home;
  constexpr int kW = 1280, kH = 800;
  // Rows the time bar covers however tall it grows: 8 above the bottom edge
  // and at least 22 up from there.
  constexpr int kTimeBarRows = kH - 30;

  const gustline::ColorTable* ref = nullptr;
  for (const auto& t : gustline::builtin_color_tables())
    if (t.name == "REF") ref = &t.table;
  ASSERT_TRUE(ref);
  ASSERT_TRUE(move_pointer(home.path(), 5, 5));
  std::array<int, 4> bar_rows{};
  const auto bar = screenshot_when(
      home.path(), "bar.png",
      [&](const gustline::RgbaImage& im) {
        bar_rows = colour_bar_rows_matching(im, *ref);
        return std::ranges::all_of(bar_rows, [](int n) { return n > 60; });
      },
      120s);
  ASSERT_TRUE(bar) << slurp(klot.window.err);
  ASSERT_TRUE(std::ranges::all_of(bar_rows, [](int n) { return n > 60; })) << "the colour bar never showed";

  // A listing that fails leaves the volume on screen and says why along the
  // pane's bottom left, in its red, wholly above the time bar (a short line
  // in a reader's words: a dozen pixels of the line's own colour).
  klot.store.fail_listings(503);
  ASSERT_TRUE(move_pointer(home.path(), 5, 5));
  const auto status_rows = [&](const gustline::RgbaImage& im, int y0, int y1) {
    return count_colour(im, 255, 120, 120, 12, 0, y0, kW / 2, y1);
  };
  std::optional<gustline::RgbaImage> failed;
  EXPECT_TRUE(test_support::wait_until(
      [&] {
        if (!press_key(home.path(), "F5", 5, 5)) return false;
        failed = screenshot_when(
            home.path(), "status.png",
            [&](const gustline::RgbaImage& im) { return im.width == kW && status_rows(im, kH / 2, kH) > 10; },
            10s);
        return failed && failed->width == kW && status_rows(*failed, kH / 2, kH) > 10;
      },
      120s))
      << "no status line after the failed listing\n"
      << slurp(klot.window.err);
  ASSERT_TRUE(failed);
  EXPECT_EQ(status_rows(*failed, kTimeBarRows, kH), 0u) << "the status line reaches under the time bar";

  EXPECT_TRUE(ends_on_sigterm(klot.window));
}

// Pixels within `box` that differ from `before`.
std::size_t pane_window_changed(const gustline::RgbaImage& im, const gustline::RgbaImage& before,
                                std::array<int, 4> box) {
  if (im.width != before.width || im.height != before.height) return std::size_t(-1);
  std::size_t n = 0;
  for (int y = std::max(0, box[1]); y < std::min<int>(int(im.height), box[3]); ++y)
    for (int x = std::max(0, box[0]); x < std::min<int>(int(im.width), box[2]); ++x) {
      const std::size_t i = (std::size_t(y) * im.width + std::size_t(x)) * 4;
      n += !std::equal(&im.pixels[i], &im.pixels[i] + 3, &before.pixels[i]);
    }
  return n;
}

// The colour of the cross-section tool's points and line.
constexpr gustline::Rgba kPaneWindowSectionTool{90, 220, 255, 255};

// Pixels within `box` near `colour` that were not near it in `before`.
std::size_t pane_window_new_colour(const gustline::RgbaImage& im, const gustline::RgbaImage& before,
                                   gustline::Rgba colour, std::array<int, 4> box) {
  if (im.width != before.width || im.height != before.height) return 0;
  const auto near = [&](const std::uint8_t* p) {
    return std::abs(p[0] - colour[0]) + std::abs(p[1] - colour[1]) + std::abs(p[2] - colour[2]) <= 60;
  };
  std::size_t n = 0;
  for (int y = std::max(0, box[1]); y < std::min<int>(int(im.height), box[3]); ++y)
    for (int x = std::max(0, box[0]); x < std::min<int>(int(im.width), box[2]); ++x) {
      const std::size_t i = (std::size_t(y) * im.width + std::size_t(x)) * 4;
      n += near(&im.pixels[i]) && !near(&before.pixels[i]);
    }
  return n;
}

// Pixels of exactly this grey: the background of the section and slice pictures.
std::size_t pane_window_picture_ground(const gustline::RgbaImage& im, std::array<int, 4> box) {
  return count_colour(im, 18, 18, 18, 0, box[0], box[1], box[2], box[3]);
}

TEST(PaneOnDisplay, TwoSectionClicksTheCappiSliceAndTheThreeDViewOfTheKlotVolume) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  PaneWindowKlot klot(volume);
  const auto& home = klot.home;
  auto settings = PaneWindowKlot::settings();
  namespace pa = gustline::palette_action;
  const auto bind = [](gustline::LogicalKey key, gustline::PaletteAction action) {
    gustline::Binding b;
    b.shortcut.logical_key = key;
    b.action = gustline::binding_action::Palette{std::move(action)};
    return b;
  };
  settings.keybinds = {bind(gustline::LogicalKey::F6, pa::Tool{gustline::MapTool::CrossSection}),
                       bind(gustline::LogicalKey::C, pa::OpenWindow{gustline::WindowKind::Cappi}),
                       bind(gustline::LogicalKey::F12, pa::OpenWindow{gustline::WindowKind::Volume3d})};
  ASSERT_TRUE(klot.open(settings)) << klot.why;
  const auto ref = table_colours("REF"), vel = table_colours("VEL");
  const std::array<int, 4> map_box{340, 100, 940, 700};
  std::size_t ref_px = 0;
  ASSERT_TRUE(screenshot_when(
      home.path(), "klot-map.png",
      [&](const gustline::RgbaImage& im) {
        ref_px = own_colours(im, ref, vel, map_box);
        return ref_px > 1000;
      },
      120s))
      << slurp(klot.window.err);
  ASSERT_GT(ref_px, 1000u) << "the volume never reached the map";

  // The tool, then two clicks west and east of the radar across the echoes.
  // The shell reads the pointer when a frame begins: a click is made only
  // once the screen shows the one before it taken, or a slow frame would
  // see the first press with the pointer already at the second point.
  const auto map_before = screenshot_when(home.path(), "before-tool.png", [](const auto&) { return true; });
  ASSERT_TRUE(map_before);
  // The tool's chip at the bottom right. A loaded machine may draw no frame
  // while the key is held: pressed again until the chip shows.
  const std::array<int, 4> chip_box{880, 640, 1280, 800};
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        const auto chip = [&](const gustline::RgbaImage& im) {
          return pane_window_changed(im, *map_before, chip_box) > 200;
        };
        if (!press_key(home.path(), "F6")) return false;
        const auto shot = screenshot_when(home.path(), "tool.png", chip, 20s);
        return shot && chip(*shot);
      },
      120s, 1s))
      << "F6 never showed the cross-section tool's chip";
  for (const int x : {470, 810}) {
    const auto before = screenshot_when(home.path(), "before-point.png", [](const auto&) { return true; });
    ASSERT_TRUE(before);
    ASSERT_TRUE(click_at(home.path(), x, 400));
    // The tool's dot at the point clicked.
    const std::array<int, 4> dot_box{x - 6, 394, x + 7, 407};
    std::size_t dot = 0;
    ASSERT_TRUE(screenshot_when(home.path(), "point.png", [&](const gustline::RgbaImage& im) {
      dot = pane_window_new_colour(im, *before, kPaneWindowSectionTool, dot_box);
      return dot > 8;
    }));
    ASSERT_GT(dot, 8u) << "no section point at x " << x;
  }
  // The section's drawer page: docked at the left under the header card,
  // 560 wide (its inner margins left out), over the map.
  const std::array<int, 4> section_box{22, 114, 558, 700};
  std::size_t ground = 0, section_ref = 0;
  const auto section = screenshot_when(home.path(), "cross-section.png", [&](const gustline::RgbaImage& im) {
    ground = pane_window_picture_ground(im, section_box);
    section_ref = own_colours(im, ref, vel, section_box);
    return ground > 5000 && section_ref > 100;
  });
  ASSERT_TRUE(section);
  EXPECT_GT(ground, 5000u) << "no section picture";
  EXPECT_GT(section_ref, 100u) << "the section holds no reflectivity";

  // Closed by the header's Close, the section page leaves the drawer to the slice.
  ASSERT_TRUE(click_at(home.path(), 34, 80));
  ASSERT_TRUE(screenshot_when(home.path(), "section-closed.png", [&](const gustline::RgbaImage& im) {
    return pane_window_picture_ground(im, section_box) < 100;
  }));
  // The slice's page is 420 wide: its square fills the width inside the
  // margins, under the altitude row (whose blue slider is left out). The key
  // opens the page (again: a no-op), so it is pressed until the page shows.
  const std::array<int, 4> cappi_box{22, 168, 418, 562};
  const auto cappi_shown = [&](const gustline::RgbaImage& im) {
    return pane_window_picture_ground(im, cappi_box) > 5000;
  };
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        if (!press_key(home.path(), "c")) return false;
        const auto shot = screenshot_when(home.path(), "cappi-3km.png", cappi_shown, 20s);
        return shot && cappi_shown(*shot);
      },
      120s, 1s))
      << "the key never opened the CAPPI page";
  // The evening's echoes are shallow: the altitude slider's left end (about
  // 1 km) cuts through more of them than the first 3 km.
  ASSERT_TRUE(click_at(home.path(), 80, 125));
  std::size_t cappi_ref = 0;
  const auto cappi = screenshot_when(home.path(), "cappi.png", [&](const gustline::RgbaImage& im) {
    ground = pane_window_picture_ground(im, cappi_box);
    cappi_ref = own_colours(im, ref, vel, cappi_box);
    return ground > 5000 && cappi_ref > 50;
  });
  ASSERT_TRUE(cappi);
  EXPECT_GT(ground, 5000u) << "no CAPPI picture";
  EXPECT_GT(cappi_ref, 50u) << "the CAPPI square holds no reflectivity";

  // The 3D page, 480 wide, goes on top of the slice's; its view fills the
  // lower part of the page and its echoes are the reflectivity table's hues
  // drawn over the dark page. The key opens the page (again: a no-op).
  const std::array<int, 4> view_box{22, 320, 478, 700};
  std::size_t hued = 0;
  const auto echoes = [&](const gustline::RgbaImage& im) {
    hued = 0;
    for (int y = view_box[1]; y < view_box[3] && y < int(im.height); ++y)
      for (int x = view_box[0]; x < view_box[2] && x < int(im.width); ++x) {
        const auto* p = &im.pixels[(std::size_t(y) * im.width + std::size_t(x)) * 4];
        // The window and its controls are greys; the echoes are the table's hues.
        hued += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 60;
      }
    return hued > 200;
  };
  std::optional<gustline::RgbaImage> view3d;
  test_support::wait_until(
      [&] {
        if (!press_key(home.path(), "F12")) return false;
        view3d = screenshot_when(home.path(), "volume3d.png", echoes, 40s);
        return view3d && echoes(*view3d);
      },
      180s, 1s);
  ASSERT_TRUE(view3d);
  EXPECT_GT(hued, 200u) << "the 3D view shows no echoes\n" << slurp(klot.window.err);

  EXPECT_TRUE(ends_on_sigterm(klot.window));
}

}  // namespace
