// The time scrubber and the loop export in the real window: the real KLOT
// volume under four keys of the test day in the loopback object store, the
// strip's grey track and accent playhead read off the screen, a click that
// seeks, and the loop exported through the dialog seam as a GIF and an MP4,
// each answered by its "Loop saved" toast.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "app/tests/video_probe.hpp"
#include "app/tests/window_support.hpp"
#include "base/fs.hpp"
#include "base/rfc3339.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/data.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;

TEST(TimeXvfb, RunsTheWindowCases) {
  window_test::run_suite_under_xvfb("TimeOnDisplay");
}

bool time_near(const std::uint8_t* p, int r, int g, int b, int tol) {
  return std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol;
}

// Where the strip stands on screen: the playhead's centre (the accent's
// full colour), and the strip's ends along the track's row.
struct StripOnScreen {
  int cx = 0, cy = 0;
  int x0 = 0, x1 = 0;
  double fraction() const { return double(cx - x0) / double(x1 - x0); }
};

// The grey track, or the accent's shades over it (the played fill at 80 %,
// the live loop's band at 35 % under it, the playhead).
bool time_strip_pixel(const std::uint8_t* p) {
  return time_near(p, 60, 60, 60, 2) || (p[2] >= 180 && p[2] > p[0] + 80 && p[1] > p[0] + 40);
}

std::optional<StripOnScreen> find_strip(const gustline::RgbaImage& im) {
  const int w = static_cast<int>(im.width), h = static_cast<int>(im.height);
  const auto px = [&](int x, int y) { return &im.pixels[(std::size_t(y) * im.width + x) * 4]; };
  // The track's row: the longest run of the strip's colours near the bottom.
  int best_row = -1, best = 0;
  for (int y = h - 110; y < h; ++y) {
    int count = 0;
    for (int x = 0; x < w; ++x) count += time_strip_pixel(px(x, y));
    if (count > best) best = count, best_row = y;
  }
  if (best < 300) return std::nullopt;
  StripOnScreen s;
  s.x0 = s.x1 = -1;
  for (int x = 0; x < w; ++x)
    if (time_strip_pixel(px(x, best_row))) {
      if (s.x0 < 0) s.x0 = x;
      s.x1 = x;
    }
  // The playhead: the accent's full colour on and around that row.
  long sx = 0, sy = 0, n = 0;
  for (int y = std::max(best_row - 9, 0); y < std::min(best_row + 10, h); ++y)
    for (int x = s.x0; x <= s.x1; ++x)
      if (time_near(px(x, y), 77, 163, 255, 3)) sx += x, sy += y, ++n;
  if (n < 60) return std::nullopt;  // a disc of radius 7 is about 150 pixels
  s.cx = static_cast<int>(sx / n);
  s.cy = static_cast<int>(sy / n);
  return s;
}

// The badge's left end and middle: "STALE" or "LIVE" in their colours, on the row above the strip.
std::optional<std::pair<int, int>> find_badge(const gustline::RgbaImage& im, int above) {
  int left = 1 << 30;
  long sy = 0, n = 0;
  for (int y = above - 60; y < above; ++y)
    for (int x = 0; x < static_cast<int>(im.width); ++x) {
      const auto* p = &im.pixels[(std::size_t(y) * im.width + x) * 4];
      if (time_near(p, 220, 180, 0, 20) || time_near(p, 61, 213, 107, 20)) {
        left = std::min(left, x);
        sy += y;
        ++n;
      }
    }
  if (n < 10) return std::nullopt;
  return std::pair{left, static_cast<int>(sy / n)};
}

// Rows of the settings menu above the scrubber: bands of the buttons' and
// frames' colour (the dark theme's surface, 28 31 38) between x0 and x0 + 260.
std::vector<std::pair<int, int>> find_menu_bands(const gustline::RgbaImage& im, int x0, int below) {
  std::vector<std::pair<int, int>> bands;  // first row, last row
  for (int y = 0; y < below; ++y) {
    int count = 0;
    for (int x = std::max(x0, 0); x < std::min<int>(x0 + 260, static_cast<int>(im.width)); ++x)
      count += time_near(&im.pixels[(std::size_t(y) * im.width + x) * 4], 28, 31, 38, 2);
    if (count < 20) continue;
    if (!bands.empty() && bands.back().second == y - 1)
      bands.back().second = y;
    else
      bands.push_back({y, y});
  }
  std::erase_if(bands, [](const auto& b) { return b.second - b.first < 10; });
  return bands;
}

int first_surface_x(const gustline::RgbaImage& im, int x0, int y) {
  for (int x = std::max(x0, 0); x < static_cast<int>(im.width); ++x)
    if (time_near(&im.pixels[(std::size_t(y) * im.width + x) * 4], 28, 31, 38, 2)) return x;
  return x0;
}

// The real KLOT volume (read from `volume`) under four keys of 2026-12-15,
// 17:00 to 17:30, in the loopback object store; the window's home past its
// first run, with the save dialog answered into `out`, and its clock at
// `now`. The window, once opened, ends with the case.
struct TimeWindowSetup {
  const std::string archive{radar_archive::kArchiveBucket}, chunks{radar_archive::kChunksBucket};
  test_support::ObjectStoreServer store{{archive, chunks}};
  test_support::TempDir home;
  std::filesystem::path out;
  std::map<std::string, std::string> env;
  const base::Result<std::string> volume;
  Child window;
  std::string why;  // what kept the window from drawing

  TimeWindowSetup(const std::filesystem::path& volume_path, const std::string& now)
      : volume(base::read_build_tree_file(volume_path)) {
    const auto day = std::chrono::sys_days{std::chrono::year{2026} / 12 / 15};
    for (int i = 0; i < 4; ++i) {
      const auto at = day + 17h + std::chrono::minutes(10 * i);
      store.put(archive, fmt::format("2026/12/15/KLOT/KLOT20261215_17{}000_V06", i), volume.value_or(""),
                base::SysTime(at));
    }
    write_settings_past_first_run(home.path());
    out = home.path() / "exports";
    std::filesystem::create_directories(out);
    env = window_env_without_basemap(home.path());
    for (const auto& b : {archive, chunks})
      add_rewrite(env, test_support::ObjectStoreServer::public_url(b), store.server().base_url() + "/" + b);
    env["GUSTLINE_TEST_NOW"] = now;
    env["GUSTLINE_TEST_DIALOG_ANSWER"] = out.string();
  }
  ~TimeWindowSetup() { const Reaper reaper{window.pid}; }
  // The window on KLOT at zoom 7; false with `why` when the volume could not
  // be read or the window never drew.
  bool open() {
    if (!volume) {
      why = "the volume could not be read";
      return false;
    }
    window = open_window({kKlotViewLink}, env, home.path(), why);
    return window.pid != -1;
  }
};

// The scrubber's buttons left of the badge on its row, left to right: runs
// of columns holding the buttons' colour (the theme's surface) over the
// window's own, split by the spacing between them. Their middles.
std::vector<int> find_scrubber_buttons(const gustline::RgbaImage& im, const std::pair<int, int>& badge) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < badge.first; ++x) {
    bool button = false;
    for (int y = std::max(badge.second - 9, 0); y <= std::min(badge.second + 9, static_cast<int>(im.height) - 1); ++y)
      button |= time_near(&im.pixels[(std::size_t(y) * im.width + x) * 4], 28, 31, 38, 2);
    if (!button) continue;
    if (!runs.empty() && runs.back().second >= x - 2)
      runs.back().second = x;
    else
      runs.push_back({x, x});
  }
  std::erase_if(runs, [](const auto& r) { return r.second - r.first < 12; });
  std::vector<int> middles;
  for (const auto& r : runs) middles.push_back((r.first + r.second) / 2);
  return middles;
}

// The slot of four the playhead stands on.
int playhead_slot(const StripOnScreen& strip) {
  return std::clamp(static_cast<int>(std::floor(strip.fraction() * 4)), 0, 3);
}

// Pixels of the radar's colours (far from grey) in the map's middle, clear of
// the pill, the colour bar and the scrubber.
std::size_t radar_colour_pixels(const gustline::RgbaImage& im) {
  std::size_t n = 0;
  for (std::size_t y = im.height / 5; y < im.height * 3 / 4; ++y)
    for (std::size_t x = im.width / 5; x < im.width * 4 / 5; ++x) {
      const auto* p = &im.pixels[(y * im.width + x) * 4];
      n += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 60;
    }
  return n;
}

// The most pixels of the strip's colours on one row of the bottom band.
int strip_row_pixels(const gustline::RgbaImage& im) {
  int best = 0;
  for (int y = std::max(static_cast<int>(im.height) - 110, 0); y < static_cast<int>(im.height); ++y) {
    int count = 0;
    for (int x = 0; x < static_cast<int>(im.width); ++x)
      count += time_strip_pixel(&im.pixels[(std::size_t(y) * im.width + x) * 4]);
    best = std::max(best, count);
  }
  return best;
}

// "Loop saved" on screen: the success toast's green frame at the top right.
std::size_t loop_toast_green(const gustline::RgbaImage& im) { return count_colour(im, 61, 213, 107, 20, 860, 330, 1280, 620); }

// The loop exported through the badge's settings, whose export rows are its
// last two (`from_last` 2 for the GIF, 1 for the MP4), answered by the toast
// and the log line of its four frames.
void export_loop(const TimeWindowSetup& w, const Child& window, const std::pair<int, int>& badge,
                 const StripOnScreen& strip, int from_last, const std::string& file) {
  SCOPED_TRACE(file);
  const auto& dir = w.home.path();
  // The earlier export's toast has gone first, so the frame counted is this one's.
  const auto clear = screenshot_when(dir, "clear-" + file + ".png",
                                     [&](const gustline::RgbaImage& im) { return loop_toast_green(im) == 0; });
  ASSERT_TRUE(clear);
  ASSERT_EQ(loop_toast_green(*clear), 0u);
  ASSERT_TRUE(right_click_at(dir, badge.first + 4, badge.second));
  std::vector<std::pair<int, int>> bands;
  const int scrubber_x0 = strip.x0 - 8;
  const auto menu = screenshot_when(dir, "menu-" + file + ".png", [&](const gustline::RgbaImage& im) {
    bands = find_menu_bands(im, scrubber_x0, strip.cy - 62);
    return bands.size() >= 6;
  });
  ASSERT_TRUE(menu) << "the settings menu";
  ASSERT_GE(bands.size(), 6u);
  const auto& row = bands[bands.size() - static_cast<std::size_t>(from_last)];
  const int y = (row.first + row.second) / 2;
  ASSERT_TRUE(click_at(dir, first_surface_x(*menu, scrubber_x0, y) + 15, y));
  // The toast stands for 4 s from the encode's end: watched from the click on.
  const auto toast = screenshot_when(
      dir, "toast-" + file + ".png", [&](const gustline::RgbaImage& im) { return loop_toast_green(im) >= 150; }, 240s);
  ASSERT_TRUE(toast);
  EXPECT_GE(loop_toast_green(*toast), 150u) << "no \"Loop saved\" toast on screen";
  const std::string line = fmt::format("loop saved: {} (4 frames)", (w.out / file).string());
  ASSERT_TRUE(test_support::wait_until([&] { return slurp(window.err).find(line) != std::string::npos; }, 240s))
      << slurp(window.err);
}

TEST(TimeOnDisplay, TheScrubberSeeksAndTheLoopExportsAsGifAndMp4) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_FFMPEG();
  GUSTLINE_REQUIRE_DATA(volume_path, "level2/KLOT20220317_000842_V06");
  TimeWindowSetup w(volume_path, "2026-12-15T18:00:00Z");
  const auto& home = w.home;
  const auto& out = w.out;
  ASSERT_TRUE(w.open()) << w.why;

  // Four frames, live: the playhead on the last slot, x(3) = 3.5 / 4 of the strip,
  // and the badge live once the newest volume is drawn (LOADING until then).
  std::optional<StripOnScreen> strip;
  const auto live = screenshot_when(home.path(), "live.png", [&](const gustline::RgbaImage& im) {
    strip = find_strip(im);
    return strip && std::abs(strip->fraction() - 0.875) < 0.02 && find_badge(im, strip->cy - 20);
  });
  ASSERT_TRUE(live && strip) << window_test::slurp(w.window.err);
  EXPECT_NEAR(strip->fraction(), 0.875, 0.02);
  // The strip is the scrubber's, at the bottom centre, 884 to 900 points wide.
  EXPECT_NEAR((strip->x0 + strip->x1) / 2.0, 640, 4);
  EXPECT_GT(count_colour(*live, 60, 60, 60, 2, strip->cx + 10, strip->cy - 3, strip->x1, strip->cy + 3), 100u)
      << "the grey track right of the playhead";
  const auto badge = find_badge(*live, strip->cy - 20);
  ASSERT_TRUE(badge) << "the live badge";

  // A click at the left end seeks to the first slot.
  ASSERT_TRUE(click_at(home.path(), strip->x0 + 20, strip->cy));
  const auto seeked = screenshot_when(home.path(), "seeked.png", [&](const gustline::RgbaImage& im) {
    strip = find_strip(im);
    return strip && std::abs(strip->fraction() - 0.125) < 0.02;
  });
  ASSERT_TRUE(seeked && strip);
  EXPECT_NEAR(strip->fraction(), 0.125, 0.02);

  ASSERT_NO_FATAL_FAILURE(export_loop(w, w.window, *badge, *strip, 2, "gustline-loop.gif"));
  ASSERT_NO_FATAL_FAILURE(export_loop(w, w.window, *badge, *strip, 1, "gustline-loop.mp4"));

  const auto gif = video_probe::probe(out / "gustline-loop.gif");
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->frames, 4u);
  ASSERT_EQ(gif->packet_seconds.size(), 4u);
  for (double s : gif->packet_seconds) EXPECT_NEAR(s, 0.2, 1e-6);
  EXPECT_EQ(gif->width, 1280u);
  const auto mp4 = video_probe::probe(out / "gustline-loop.mp4");
  ASSERT_TRUE(mp4);
  EXPECT_EQ(mp4->frames, 4u);
  EXPECT_EQ(mp4->frame_rate, "5/1");
  EXPECT_EQ(mp4->width, 1280u);

  EXPECT_TRUE(window_test::ends_on_sigterm(w.window));
}

// Play pressed on the newest frame plays the loop from its start: the
// playhead leaves the newest slot and walks the others on screen, where
// before it stopped at once, there being no frame after the newest.
TEST(TimeOnDisplay, PlayAtTheNewestFramePlaysTheLoop) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(volume_path, "level2/KLOT20220317_000842_V06");
  TimeWindowSetup w(volume_path, "2026-12-15T18:00:00Z");
  ASSERT_TRUE(w.open()) << w.why;

  std::optional<std::pair<int, int>> badge;
  std::vector<int> buttons;
  const auto live = screenshot_when(w.home.path(), "live.png", [&](const gustline::RgbaImage& im) {
    const auto strip = find_strip(im);
    if (!strip || std::abs(strip->fraction() - 0.875) > 0.02) return false;
    badge = find_badge(im, strip->cy - 20);
    if (badge) buttons = find_scrubber_buttons(im, *badge);
    return badge && buttons.size() >= 3;
  });
  ASSERT_TRUE(live && badge) << slurp(w.window.err);
  ASSERT_GE(buttons.size(), 3u) << "previous, play and next left of the badge";
  // Previous, Play, Next: Play is the middle one of the three next to the badge.
  ASSERT_TRUE(click_at(w.home.path(), buttons[buttons.size() - 2], badge->second));

  std::set<int> slots;
  const auto played = screenshot_when(
      w.home.path(), "playing.png",
      [&](const gustline::RgbaImage& im) {
        if (const auto strip = find_strip(im)) slots.insert(playhead_slot(*strip));
        return slots.size() >= 3;
      },
      120s);
  EXPECT_TRUE(played) << "the playhead stood on " << slots.size() << " slots";
  EXPECT_GE(slots.size(), 3u);
  EXPECT_TRUE(slots.contains(0) || slots.contains(1)) << "the loop never left the newest frames";

  EXPECT_TRUE(ends_on_sigterm(w.window));
}

// Space plays the loop and pauses it, as the strip's Play button does: the
// playhead walks the slots, then stands on one. Each key is tapped and two
// frames are drawn before the next.
TEST(TimeOnDisplay, SpacePlaysTheLoopAndPausesIt) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(volume_path, "level2/KLOT20220317_000842_V06");
  TimeWindowSetup w(volume_path, "2026-12-15T18:00:00Z");
  ASSERT_TRUE(w.open()) << w.why;
  const auto live = screenshot_when(w.home.path(), "space-live.png", [&](const gustline::RgbaImage& im) {
    const auto strip = find_strip(im);
    return strip && std::abs(strip->fraction() - 0.875) < 0.02;
  });
  ASSERT_TRUE(live && find_strip(*live)) << slurp(w.window.err);
  const auto tap = [&](const char* key) {
    ASSERT_TRUE(tap_keys(w.home.path(), {key})) << "xdotool is missing (scripts/setup installs it)";
    for (int frame = 0; frame < 2; ++frame) ASSERT_TRUE(screenshot(w.home.path(), "space-step.png"));
  };
  tap("space");
  std::set<int> slots;
  const auto played = screenshot_when(
      w.home.path(), "space-playing.png",
      [&](const gustline::RgbaImage& im) {
        if (const auto strip = find_strip(im)) slots.insert(playhead_slot(*strip));
        return slots.size() >= 3;
      },
      120s);
  EXPECT_TRUE(played) << "Space did not play the loop: the playhead stood on " << slots.size() << " slots";
  tap("space");
  // Paused: six shots in a row, each a frame or more apart, on one slot.
  std::optional<int> last;
  int same = 0;
  const auto paused = screenshot_when(
      w.home.path(), "space-paused.png",
      [&](const gustline::RgbaImage& im) {
        const auto strip = find_strip(im);
        if (!strip) return false;
        const int slot = playhead_slot(*strip);
        same = last == slot ? same + 1 : 0;
        last = slot;
        return same >= 5;
      },
      120s);
  EXPECT_TRUE(paused) << "the second Space did not pause the loop";
  EXPECT_TRUE(ends_on_sigterm(w.window));
}

// A loop exported while live comes back live on the newest frame ("LIVE",
// not "ARCHIVE"), and its frames hold the map alone: the radar without the
// scrubber that floated over it on screen.
TEST(TimeOnDisplay, ALoopExportedLiveComesBackLiveWithFramesOfTheMapAlone) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_FFMPEG();
  GUSTLINE_REQUIRE_DATA(volume_path, "level2/KLOT20220317_000842_V06");
  // Five minutes after the newest volume: fresh, so the badge reads "LIVE".
  TimeWindowSetup w(volume_path, "2026-12-15T17:35:00Z");
  ASSERT_TRUE(w.open()) << w.why;

  const auto live_green = [](const gustline::RgbaImage& im, const StripOnScreen& strip) {
    return count_colour(im, 61, 213, 107, 20, 0, strip.cy - 80, im.width, strip.cy - 12);
  };
  std::optional<StripOnScreen> strip;
  std::optional<std::pair<int, int>> badge;
  const auto live = screenshot_when(w.home.path(), "live.png", [&](const gustline::RgbaImage& im) {
    strip = find_strip(im);
    if (!strip || std::abs(strip->fraction() - 0.875) > 0.02) return false;
    badge = find_badge(im, strip->cy - 20);
    return badge && live_green(im, *strip) >= 10 && radar_colour_pixels(im) > 500;
  });
  ASSERT_TRUE(live && strip && badge) << slurp(w.window.err);
  ASSERT_GE(strip_row_pixels(*live), 300) << "the scrubber's strip on screen";

  ASSERT_NO_FATAL_FAILURE(export_loop(w, w.window, *badge, *strip, 2, "gustline-loop.gif"));
  std::optional<StripOnScreen> after;
  const auto back = screenshot_when(w.home.path(), "back.png", [&](const gustline::RgbaImage& im) {
    after = find_strip(im);
    return after && std::abs(after->fraction() - 0.875) < 0.02 && live_green(im, *after) >= 10;
  });
  ASSERT_TRUE(back && after) << "the pane did not come back live on its newest frame";
  EXPECT_NEAR(after->fraction(), 0.875, 0.02);
  EXPECT_GE(live_green(*back, *after), 10u) << "the badge does not read LIVE";

  const auto gif = video_probe::probe(w.out / "gustline-loop.gif");
  ASSERT_TRUE(gif);
  ASSERT_EQ(gif->frames, 4u);
  for (std::uint32_t i = 0; i < gif->frames; ++i) {
    SCOPED_TRACE(i);
    const auto frame = video_probe::decoded_frame(w.out / "gustline-loop.gif", i, gif->width, gif->height);
    ASSERT_TRUE(frame);
    EXPECT_GT(radar_colour_pixels(*frame), 500u) << "no radar in the frame";
    EXPECT_LT(strip_row_pixels(*frame), 60) << "the scrubber is in the frame";
  }

  EXPECT_TRUE(ends_on_sigterm(w.window));
}

}  // namespace
