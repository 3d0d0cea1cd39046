// The radar site dialog and the map tools in the real window, on a real X
// server: F3 opens "Select Radar Site", the filter "KLOT" and a row click
// switch the pane to KLOT, whose volume (served by the loopback object store)
// then shows its colours around the site; a key bound to the `Tool` action
// with `Measure` puts the chip, in the theme's accent, at the bottom right,
// and Escape ends the tool and the chip goes.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tests/window_support.hpp"
#include "base/rfc3339.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/data.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/temp_home.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;

TEST(SitesXvfb, RunsTheWindowCases) {
  run_suite_under_xvfb("SitesOnDisplay");
}

// The dark theme's accent, #4DA3FF, where the chip's icon and tool name
// stand at the bottom right.
std::size_t sites_chip_accent(const gustline::RgbaImage& im) {
  return count_colour(im, 77, 163, 255, 40, 1040, 760, 1130, 788);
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
  // The dialog opens at the toolkit's first place, (60, 60): its filter field
  // on the first line (y 104), the first row of the table under the headers
  // (y 165).
  const std::size_t light_before = count_colour(*before, 230, 230, 230, 30, 60, 60, 520, 400);
  const auto dialog = screenshot_when(home.path(), "site-dialog.png", [&](const gustline::RgbaImage& im) {
    return count_colour(im, 230, 230, 230, 30, 60, 60, 520, 400) > light_before + 300;
  });
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(click_at(home.path(), 240, 104));
  ASSERT_TRUE(type_text(home.path(), "KLOT"));
  const auto filtered = screenshot(home.path(), "site-dialog-klot.png");
  ASSERT_TRUE(filtered);
  ASSERT_TRUE(click_at(home.path(), 200, 165));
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

}  // namespace
