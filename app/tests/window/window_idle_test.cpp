// The real window with the real KLOT volume from a loopback archive bucket:
// a window that nobody touches costs next to nothing, and keys sent faster
// than it draws frames all count, in the order pressed.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/actions/key_actions.hpp"
#include "app/render/colormap.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tests/window_support.hpp"
#include "base/clock.hpp"
#include "test-support/data.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/process_cpu.hpp"
#include "test-support/temp_home.hpp"

namespace {

using namespace window_test;

const gustline::ColorTable& idle_window_table(std::string_view name) {
  const auto& tables = gustline::builtin_color_tables();
  const auto it = std::ranges::find(tables, name, &gustline::BuiltinColorTable::name);
  return it->table;
}

bool idle_window_bar_shows(const gustline::RgbaImage& im, std::string_view table) {
  const auto rows = colour_bar_rows_matching(im, idle_window_table(table));
  return std::ranges::all_of(rows, [](int n) { return n > 60; });
}

// User and system time of a process so far, in seconds.
std::optional<double> idle_window_cpu_seconds(pid_t pid) {
  return test_support::process_cpu_seconds(pid);
}

// The window on the KLOT volume of the test day, its colour bar in the
// reflectivity colours.
class IdleWindow {
 public:
  // `settings` replaces the defaults past the first-run guide.
  explicit IdleWindow(const std::filesystem::path& klot, std::optional<gustline::Settings> settings = {}) {
    std::ifstream in(klot, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    store_.put("unidata-nexrad-level2", "2026/12/15/KLOT/KLOT20261215_175842_V06", bytes.str(),
               *base::parse_rfc3339("2026-12-15T17:59:30Z"));
    if (settings) {
      std::filesystem::create_directories(config_dir(home_.path()));
      if (!gustline::try_save_settings_in(config_dir(home_.path()), *settings))
        ADD_FAILURE() << "settings not written";
    } else {
      write_settings_past_first_run(home_.path());
    }
    env_ = window_env_without_basemap(home_.path());
    add_rewrite(env_, "https://unidata-nexrad-level2.s3.amazonaws.com",
                store_.server().base_url() + "/unidata-nexrad-level2");
    env_["GUSTLINE_TEST_NOW"] = "2026-12-15T18:00:00Z";
  }

  // False with the reason when the window never showed the sweep.
  bool open(std::string& why) {
    window_ =
        open_window({gustline_exe().string(), "gustline://goto/KLOT,-88.08,41.6,7"}, env_, home_.path(), why);
    if (window_.pid == -1) return false;
    reaper_.emplace(window_.pid);
    if (!move_pointer(home_.path(), 5, 795)) {
      why = "xdotool failed";
      return false;
    }
    shown_ = screenshot_when(
        home_.path(), "idle-ref.png", [](const auto& im) { return idle_window_bar_shows(im, "REF"); }, 180s);
    if (!shown_ || !idle_window_bar_shows(*shown_, "REF")) {
      why = "the KLOT sweep never showed";
      return false;
    }
    return true;
  }

  void close() { EXPECT_TRUE(ends_on_sigterm(window_)); }

  const std::filesystem::path& dir() const { return home_.path(); }
  std::string log() const { return slurp(window_.err); }
  pid_t pid() const { return window_.pid; }
  const gustline::RgbaImage& shown() const { return *shown_; }

 private:
  test_support::ObjectStoreServer store_{{"unidata-nexrad-level2"}};
  test_support::TempDir home_;
  std::map<std::string, std::string> env_;
  Child window_;
  std::optional<Reaper> reaper_;
  std::optional<gustline::RgbaImage> shown_;
};

// A ceiling, generous for a loaded machine: an idle window draws nothing
// new, so its cost is the frame's own work ten times a second.
TEST(IdleWindowOnDisplay, AWindowNobodyTouchesCostsUnderATenthOfACore) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  IdleWindow w(klot);
  std::string why;
  ASSERT_TRUE(w.open(why)) << why;
  const auto cpu_before = idle_window_cpu_seconds(w.pid());
  const auto wall_before = std::chrono::steady_clock::now();
  ASSERT_TRUE(cpu_before);
  // The span measured, not a wait for anything.
  std::this_thread::sleep_for(20s);
  const auto cpu_after = idle_window_cpu_seconds(w.pid());
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
  ASSERT_TRUE(cpu_after);
  const double share = (*cpu_after - *cpu_before) / wall;
  EXPECT_LT(share, 0.10) << "the idle window used " << share * 100 << " % of a core over " << wall << " s";
  // Still drawing what it showed.
  const auto still = screenshot(w.dir(), "idle-after.png");
  ASSERT_TRUE(still);
  EXPECT_TRUE(idle_window_bar_shows(*still, "REF"));
  w.close();
}

// A tap sent by xdotool presses and releases the key inside one event poll:
// the toolkit alone would see the key up at both frame starts.
TEST(IdleWindowOnDisplay, ATapOfTwoWithinOneFrameShowsVelocity) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  IdleWindow w(klot);
  std::string why;
  ASSERT_TRUE(w.open(why)) << why;
  ASSERT_TRUE(tap_keys(w.dir(), {"2"})) << "xdotool is missing (scripts/setup installs it)";
  const auto shot = screenshot_when(w.dir(), "idle-vel.png",
                                    [](const auto& im) { return idle_window_bar_shows(im, "VEL"); });
  ASSERT_TRUE(shot);
  EXPECT_TRUE(idle_window_bar_shows(*shot, "VEL")) << "one tap of 2 left the pane off velocity\n" << w.log();
  w.close();
}

// Eight moment keys in one burst, then the key that copies the view's link
// (which names the pane's moment): the link and the colour bar both tell the
// moment of the last key, so presses ran in the order pressed, none lost,
// whatever number of frames the burst fell into.
TEST(IdleWindowOnDisplay, ABurstOfMomentKeysEndsOnTheLastPressed) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  gustline::Settings settings = gustline::default_settings();
  settings.setup_done = true;
  settings.keybinds = gustline::default_keyboard_shortcuts();
  gustline::Binding copy_link;
  copy_link.shortcut.logical_key = gustline::LogicalKey::F6;
  copy_link.action = gustline::binding_action::Palette{gustline::palette_action::CopyViewLink{}};
  settings.keybinds.push_back(copy_link);
  IdleWindow w(klot, settings);
  std::string why;
  ASSERT_TRUE(w.open(why)) << why;
  ASSERT_TRUE(tap_keys(w.dir(), {"1", "2", "3", "4", "5", "6", "7"}))
      << "xdotool is missing (scripts/setup installs it)";
  // The toolkit's X11 input takes a second press of a key stamped with the
  // same server millisecond as the first for the input method's double and
  // drops it. No hand presses a key twice within a millisecond, but a burst
  // the server reads at once from a loaded machine's socket is stamped at one
  // instant; so the repeated key goes in a second burst, once the pane shows
  // the first one's last key, long after the server stamped it.
  ASSERT_TRUE(screenshot_when(w.dir(), "idle-cc.png",
                              [](const auto& im) { return idle_window_bar_shows(im, "RHO"); }))
      << "the first burst did not end on its last key\n"
      << w.log();
  ASSERT_TRUE(tap_keys(w.dir(), {"3", "F6"}));
  std::optional<std::string> link;
  EXPECT_TRUE(test_support::wait_until(
      [&] {
        link = clipboard_text(w.dir());
        return link && link->starts_with("gustline://goto/KLOT");
      },
      60s))
      << "the burst's last key copied no link (xclip installed?)\n"
      << w.log();
  ASSERT_TRUE(link);
  // The moment is the link's last part; reflectivity, the default, is left out.
  EXPECT_TRUE(link->ends_with(",SW")) << *link;
  const auto shot =
      screenshot_when(w.dir(), "idle-sw.png", [](const auto& im) { return idle_window_bar_shows(im, "SW"); });
  ASSERT_TRUE(shot);
  EXPECT_TRUE(idle_window_bar_shows(*shot, "SW"));
  for (const char* other : {"REF", "VEL", "ZDR", "PHI", "KDP", "RHO"})
    EXPECT_FALSE(idle_window_bar_shows(*shot, other)) << other;
  w.close();
}

TEST(IdleWindowXvfb, RunsTheWindowCases) {
  window_test::run_suite_under_xvfb("IdleWindowOnDisplay");
}

}  // namespace
