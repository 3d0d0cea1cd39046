// The real window on a 1920 x 1200 screen over the real KLOT scan and its
// warnings, given every size a desktop gives it: grown, full screen and back,
// shrunk to the smallest the layout allows and back, and dragged through a
// new size every frame. The process lives through each, and each shot shows
// the map, the scan and the warnings over the whole new size and the chrome
// where the new size puts it. And the window's class is the one the desktop
// entry names, so a dock ties the window to its entry.

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "app/pane/camera.hpp"
#include "app/render/colormap.hpp"
#include "app/tests/window/scan_window.hpp"
#include "app/tests/window_support.hpp"
#include "base/fs.hpp"
#include "test-support/data.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;

constexpr int kSizesScreenW = 1920, kSizesScreenH = 1200;

TEST(SizesXvfb, RunsTheWindowCases) {
  run_suite_under_xvfb("SizesOnDisplay", fmt::format("{}x{}", kSizesScreenW, kSizesScreenH));
}

const gustline::ColorTable& sizes_ref_table() {
  const auto& tables = gustline::builtin_color_tables();
  return std::ranges::find(tables, std::string_view("REF"), &gustline::BuiltinColorTable::name)->table;
}

// The map's own ground where no basemap and no echo is drawn, and the time
// bar's; the screen outside the window is black.
constexpr std::array<std::uint8_t, 3> kMapGround{8, 8, 8}, kTimeBarGround{20, 22, 27};

// What a shot of the window at `w.width` x `w.height` shows wrong, one line
// each; empty when the whole size is drawn as it should be.
std::string sizes_faults(const KlotWarningsWindow& w, const gustline::RgbaImage& im) {
  const int width = w.width, height = w.height;
  std::string faults;
  if (!w.scan_and_warnings(im)) faults += "the scan or the tornado warning is not where the view puts it\n";
  // The colour bar down the right edge of the new size, all its length.
  const auto rows = colour_bar_rows_matching(im, sizes_ref_table(), width, height);
  const int quarter = (height - 56) / 4;
  if (!std::ranges::all_of(rows, [&](int n) { return n > quarter / 3; }))
    faults += fmt::format("the colour bar is not down the right edge (rows matching by quarter {} {} {} {})\n",
                          rows[0], rows[1], rows[2], rows[3]);
  // The time bar's ground along its bottom rows under the map's middle, and
  // none of it under them: its bottom edge stands inside the window's (a
  // site's label may stand on the map there).
  const int mid = width / 2;
  const std::size_t bar = count_colour(im, kTimeBarGround[0], kTimeBarGround[1], kTimeBarGround[2], 2, mid - 150,
                                       height - 20, mid + 150, height - 14);
  if (bar < 300 * 6 * 8 / 10) faults += fmt::format("no time bar along the bottom edge ({} pixels)\n", bar);
  const auto ground = [&](int x0, int y0, int x1, int y1) {
    return count_colour(im, kMapGround[0], kMapGround[1], kMapGround[2], 1, x0, y0, x1, y1);
  };
  if (const std::size_t reaching = count_colour(im, kTimeBarGround[0], kTimeBarGround[1], kTimeBarGround[2], 2,
                                                mid - 150, height - 4, mid + 150, height);
      reaching > 300 * 4 / 10)
    faults += fmt::format("the time bar reaches the bottom edge ({} pixels of its ground there)\n", reaching);
  // The far corner of the window, under the time bar and left of the colour
  // bar's last label, and a patch of map above the time bar's right end:
  // the map's ground (a site's label may stand there), drawn.
  if (const std::size_t corner = ground(width - 100, height - 5, width - 30, height); corner < 70 * 5 * 8 / 10)
    faults += fmt::format("the far corner is not the map ({} pixels of its ground)\n", corner);
  if (const std::size_t patch = ground(width - 160, height - 170, width - 100, height - 130); patch < 60 * 40 * 6 / 10)
    faults += fmt::format("the map above the time bar's right end is not drawn ({} pixels of its ground)\n", patch);
  // Nothing black (left undrawn) anywhere left of the colour bar, whose
  // labels' shadows are black.
  const std::size_t black = count_colour(im, 0, 0, 0, 0, 0, 0, width - 100, height);
  if (black > 0) faults += fmt::format("{} pixels of the window are black\n", black);
  return faults;
}

bool sizes_alive(pid_t pid) {
  return ::waitpid(pid, nullptr, WNOHANG) == 0;
}

// The storm-day window, resized by the X server as a desktop without a
// window manager does it.
struct SizesWindow : ScanWindow {
  std::string id;
  std::optional<Reaper> reaper;
  explicit SizesWindow(const std::optional<std::filesystem::path>& klot,
                       const gustline::Settings& settings = gustline::default_settings())
      : ScanWindow(klot, settings) {
    if (window.pid == -1) return;
    reaper.emplace(window.pid);
    if (auto found = shown_window(dir(), {"--pid", std::to_string(window.pid)})) id = *found;
  }
  // Why the window is not on screen whole at its start size; empty when it is.
  std::string opened() const {
    if (window.pid == -1) return "the window never drew";
    if (id.empty()) return "the window never showed";
    return shown_whole("start.png");
  }
  // Why the window did not live to the end and end as asked; empty when it did.
  std::string ended() const {
    if (!sizes_alive(window.pid)) return "the window ended before it was asked to\n" + slurp(window.err);
    if (::kill(window.pid, SIGTERM) != 0 || wait_exit(window, 60s) != 0)
      return "the window did not end well when asked to\n" + slurp(window.err);
    return "";
  }
  bool xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    const Child c = start(argv, {}, dir(), "xdotool-size");
    return c.pid != -1 && wait_exit(c, 60s) == 0;
  }
  bool resize(int w, int h) {
    width = w;
    height = h;
    return xdotool({"windowsize", id, std::to_string(w), std::to_string(h)});
  }
  // F11, the pointer resting at the window's bottom left.
  bool full_screen_key() const { return press_key(dir(), "F11", 5, height - 5, 0.12); }

  // The window's size as the X server has it.
  std::optional<std::pair<int, int>> geometry() const {
    const Child c = start({"xdotool", "getwindowgeometry", "--shell", id}, {}, dir(), "xdotool-geometry");
    if (c.pid == -1 || wait_exit(c, 60s) != 0) return std::nullopt;
    const std::string out = slurp(c.out);
    const auto value = [&](const std::string& key) {
      const auto at = out.find(key + "=");
      return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + key.size() + 1);
    };
    if (value("WIDTH") <= 0 || value("HEIGHT") <= 0) return std::nullopt;
    return std::pair{value("WIDTH"), value("HEIGHT")};
  }
  // Grown to 1900 x 1150, full screen (F11) and back: the faults of each
  // step's shot (`prefix` starts their names), empty when each was whole.
  std::string grown_full_screen_and_back(const std::string& prefix) {
    if (!resize(1900, 1150)) return "xdotool is missing (scripts/setup installs it)";
    std::string faults = shown_whole(prefix + "grown.png");
    if (!full_screen_key()) return faults + "F11 could not be pressed";
    width = kSizesScreenW;
    height = kSizesScreenH;
    faults += shown_whole(prefix + "full-screen.png");
    if (!full_screen_key()) return faults + "F11 could not be pressed again";
    width = 1900;
    height = 1150;
    return faults + shown_whole(prefix + "full-screen-left.png");
  }

  // Shots until one shows the window whole at its size; the faults of the
  // last one (empty when it did), or why there was none.
  std::string shown_whole(const std::string& name) const {
    std::string faults = "no screenshot";
    screenshot_when(
        dir(), name,
        [&](const gustline::RgbaImage& im) {
          faults = sizes_alive(window.pid) ? sizes_faults(*this, im) : "the window ended";
          return faults.empty() || faults == "the window ended";
        },
        120s);
    if (!faults.empty()) faults += "the window's log:\n" + slurp(window.err);
    return faults;
  }
};

TEST(SizesOnDisplay, GrownAndFullScreenAndBackTheWindowLivesAndDrawsItsWholeSize) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  SizesWindow w(klot);
  ASSERT_EQ(w.opened(), "");

  EXPECT_EQ(w.grown_full_screen_and_back(""), "");
  EXPECT_EQ(w.ended(), "");
}

TEST(SizesOnDisplay, ShrunkToTheSmallestAndBackAndDraggedTheWindowDrawsItsWholeSize) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  SizesWindow w(klot);
  ASSERT_EQ(w.opened(), "");

  // A shrink, a size between, the smallest the layout allows, and the start
  // size again.
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{900, 620}, {1000, 700}, {800, 500}, {1280, 800}}) {
    ASSERT_TRUE(w.resize(width, height)) << "xdotool is missing (scripts/setup installs it)";
    EXPECT_EQ(w.shown_whole(fmt::format("{}x{}.png", width, height)), "") << width << " x " << height;
  }

  // A drag of the bottom right corner: a new size about every frame for a
  // second, out to 1600 x 1000.
  std::vector<std::string> drag;
  for (int step = 1; step <= 60; ++step) {
    for (const std::string& a : {std::string("windowsize"), w.id, std::to_string(1280 + step * 320 / 60),
                                 std::to_string(800 + step * 200 / 60), std::string("sleep"), std::string("0.016")})
      drag.push_back(a);
  }
  ASSERT_TRUE(w.xdotool(drag));
  w.width = 1600;
  w.height = 1000;
  EXPECT_EQ(w.shown_whole("dragged.png"), "");

  EXPECT_EQ(w.ended(), "");
}

// How many rows the letters of a radar site's label span right of the
// site's mark, in the sites' label colour; 0 when none shows there.
int sizes_site_label_rows(const KlotWarningsWindow& w, const gustline::RgbaImage& im, double lon, double lat) {
  const gustline::PaneRect rect{0, 0, static_cast<float>(w.width), static_cast<float>(w.height)};
  const auto p = gustline::project_to_screen(w.pane(), rect, lon, lat);
  int top = w.height, bottom = -1;
  for (int y = std::max(0, static_cast<int>(p.y) - 30); y < std::min(w.height, static_cast<int>(p.y) + 30); ++y)
    for (int x = std::max(0, static_cast<int>(p.x) + 5); x < std::min(w.width, static_cast<int>(p.x) + 100); ++x) {
      const std::uint8_t* px = &im.pixels[(static_cast<std::size_t>(y) * im.width + static_cast<std::size_t>(x)) * 4];
      if (std::abs(px[0] - 120) <= 24 && std::abs(px[1] - 190) <= 24 && std::abs(px[2] - 255) <= 24) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  return bottom < 0 ? 0 : bottom - top + 1;
}

// The Davenport radar west of the view's middle, its label over bare map.
constexpr double kSizesSiteLon = -90.5809, kSizesSiteLat = 41.6117;

// The X server's resources for the windows started while it stands (a
// HiDPI desktop's Xft.dpi), emptied again after: the cases of one file share
// the display.
struct SizesResources {
  std::filesystem::path dir;
  bool loaded = false;
  SizesResources(const std::filesystem::path& d, const std::string& lines) : dir(d) {
    std::ofstream(dir / "resources") << lines;
    const Child c = start({"xrdb", "-nocpp", "-load", (dir / "resources").string()}, {}, dir, "xrdb");
    loaded = c.pid != -1 && wait_exit(c, 60s) == 0;
  }
  ~SizesResources() {
    std::ofstream(dir / "resources").flush();
    const Child c = start({"xrdb", "-nocpp", "-load", (dir / "resources").string()}, {}, dir, "xrdb-empty");
    if (c.pid != -1) wait_exit(c, 60s);
  }
};

// On a desktop at twice the dots per inch the window opens at the monitor's
// scale, held to the screen; the map's site labels stand twice as tall as at
// scale 1, and the window lives through a grow, full screen and a shrink,
// drawing its whole size each time.
TEST(SizesOnDisplay, AtScaleTwoTheSiteLabelsStandTwiceAsTallAndEverySizeIsDrawn) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  const auto label_rows = [&](const SizesWindow& w, const std::string& name) {
    int rows = 0;
    screenshot_when(w.dir(), name, [&](const gustline::RgbaImage& im) {
      return (rows = sizes_site_label_rows(w, im, kSizesSiteLon, kSizesSiteLat)) > 0;
    });
    return rows;
  };
  int at_one = 0;
  {
    SizesWindow one(klot);
    ASSERT_EQ(one.opened(), "");
    at_one = label_rows(one, "label-1.png");
    EXPECT_EQ(one.ended(), "");
  }
  ASSERT_GT(at_one, 4) << "no site label right of the Davenport radar at scale 1";

  const test_support::TempDir resources_dir;
  const SizesResources hidpi(resources_dir.path(), "Xft.dpi: 192\n");
  ASSERT_TRUE(hidpi.loaded) << "xrdb is missing (scripts/setup installs it)";
  SizesWindow two(klot);
  ASSERT_FALSE(two.id.empty()) << "the window never showed\n" << slurp(two.window.err);
  const auto size = two.geometry();
  ASSERT_TRUE(size);
  std::cout << "[sizes] at 192 dpi the window opened at " << size->first << " x " << size->second << "\n";
  EXPECT_GT(size->first, 1280) << "the window did not open at the monitor's scale";
  EXPECT_LE(size->first, kSizesScreenW) << "the window opened wider than the screen";
  EXPECT_LE(size->second, kSizesScreenH) << "the window opened taller than the screen";
  ASSERT_TRUE(two.resize(1900, 1150));
  const int at_two = label_rows(two, "label-2.png");
  std::cout << "[sizes] the site label's letters: " << at_one << " rows at scale 1, " << at_two << " at 2\n";
  EXPECT_GE(at_two * 10, at_one * 16) << at_two << " rows at scale 2 against " << at_one << " at 1";
  EXPECT_LE(at_two * 10, at_one * 26) << at_two << " rows at scale 2 against " << at_one << " at 1";

  EXPECT_EQ(two.grown_full_screen_and_back("scale2-"), "");
  ASSERT_TRUE(two.resize(1600, 1000));
  EXPECT_EQ(two.shown_whole("scale2-shrunk.png"), "");
  EXPECT_EQ(two.ended(), "");
}

}  // namespace
