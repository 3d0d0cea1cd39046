// Services that fail for a while and come back, in the real window: the
// vector basemap's tile host answering 503 and then healthy again, and the
// storm-tracking product failing for one poll over the Tampa Bay cells. What
// was drawn stays drawn (dimmed and named) while a service fails, and what
// it failed to give comes back with the service, not on a later try.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <iostream>
#include <map>
#include <optional>
#include <chrono>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/actions/palette_actions.hpp"
#include "app/settings/settings.hpp"
#include "app/settings/settings_file.hpp"
#include "app/tests/window_support.hpp"
#include "app/tiles/basemap_failure.hpp"
#include "app/tiles/tile_host.hpp"
#include "app/ui/storm_cells/storm_cells_view.hpp"
#include "app/tiles/vector_source.hpp"
#include "app/tiles/vector_style.hpp"
#include "dezova/products/level3/fetch.hpp"
#include "dezova/tests/products/level3_test_util.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/vector_tile_writer.hpp"
#include "test-support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;
using test_support::FixtureRequest;
using test_support::FixtureResponse;
using Steady = std::chrono::steady_clock;

TEST(RecoveryXvfb, RunsTheWindowCases) { run_suite_under_xvfb("RecoveryOnDisplay"); }

// The tile host of the vector basemap: its TileJSON always answers, its
// tiles (one water polygon over each whole tile) answer 503 until
// `healthy`; every tile request is logged with the moment it arrived.
struct RecoveryTileHost {
  struct Asked {
    Steady::time_point at;
    std::string path;
    bool answered;  // with a tile
  };
  test_support::FixtureServer server;
  std::atomic<bool> healthy{false};
  mutable std::mutex mutex;
  std::vector<Asked> asked;

  RecoveryTileHost() {
    const std::string host(gustline::vector_tile_host());
    server.route("GET", "/planet", [host](const FixtureRequest&) {
      return FixtureResponse{
          200, {{"Content-Type", "application/json"}}, R"({"tiles":[")" + host + R"(/planet/{z}/{x}/{y}.pbf"]})"};
    });
    const std::string tile = test_support::write_vector_tile(
        {{"water",
          {test_support::MvtFeature(test_support::MvtGeom::polygon,
                                    {{{-64, -64}, {4160, -64}, {4160, 4160}, {-64, 4160}, {-64, -64}}})}}});
    server.route_prefix("GET", "/planet/", [this, tile](const FixtureRequest& r) {
      const bool up = healthy.load();
      {
        std::lock_guard lock(mutex);
        asked.push_back({Steady::now(), r.path, up});
      }
      if (up) return FixtureResponse{200, {{"Content-Type", "application/x-protobuf"}}, tile};
      return FixtureResponse{503, {{"Content-Type", "text/html"}}, "<html><body>503 Service Unavailable</body></html>"};
    });
  }
  std::vector<Asked> log() const {
    std::lock_guard lock(mutex);
    return asked;
  }
};

// Pixels of the style's water colour over the map below the pill's row and
// above the time bar, where only the basemap draws on an empty map.
std::size_t recovery_water(const gustline::RgbaImage& im) {
  const std::uint32_t water = gustline::vector_fill_color(gustline::VectorStyle::Liberty, "water", "").value();
  return count_colour(im, static_cast<std::uint8_t>(water >> 16), static_cast<std::uint8_t>(water >> 8 & 255),
                      static_cast<std::uint8_t>(water & 255), 12, 0, 80, static_cast<int>(im.width),
                      static_cast<int>(im.height) - 120);
}

// The tile host down from the window's start, then healthy: while it fails
// it is asked one probe at a time, a wait apart, never every tile again; its
// first good answer has every tile of the view asked for at once, and the
// whole view's basemap is on screen a few seconds after the host's return,
// not after each tile's own back-off.
TEST(RecoveryOnDisplay, TheWholeBasemapComesBackWithItsTileHost) {
  GUSTLINE_WINDOW_CASE();
  RecoveryTileHost tiles;
  test_support::TempDir home;
  write_settings_past_first_run(home.path());
  auto env = window_env(home.path());
  add_rewrite(env, std::string(gustline::vector_tile_host()), tiles.server.base_url());
  env["GUSTLINE_TEST_NOW"] = "2026-12-15T18:00:00Z";
  std::string why;
  const Child window = open_window({"gustline://goto/KLOT,-88.08,41.6,7,bm:liberty"}, env, home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};

  // The first round (the host's share of the view, all failing at once),
  // then three probes after it.
  const auto view_tiles = [](const std::vector<RecoveryTileHost::Asked>& log) {
    std::vector<RecoveryTileHost::Asked> out;
    for (const auto& a : log)
      if (a.path.starts_with("/planet/7/")) out.push_back(a);
    return out;
  };
  ASSERT_TRUE(test_support::wait_until([&] { return !view_tiles(tiles.log()).empty(); }, 120s))
      << "no tile was asked for\n"
      << slurp(window.err);
  const Steady::time_point first = view_tiles(tiles.log()).front().at;
  const auto first_round = [&](const std::vector<RecoveryTileHost::Asked>& log) {
    std::size_t n = 0;
    while (n < log.size() && log[n].at - first < 2s) ++n;
    return n;
  };
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        const auto log = view_tiles(tiles.log());
        return log.size() >= first_round(log) + 3;
      },
      120s, 50ms))
      << "the failing host was not probed\n"
      << slurp(window.err);
  const auto failing = view_tiles(tiles.log());
  const std::size_t round = first_round(failing);
  EXPECT_LE(round, gustline::kMaxTileRequestsPerHost) << "more tiles asked at once than the host's share";
  for (std::size_t i = round; i < failing.size(); ++i)
    EXPECT_GE(failing[i].at - failing[i - 1].at, 4s)
        << "request " << i << " (" << failing[i].path << ") came "
        << std::chrono::duration_cast<std::chrono::milliseconds>(failing[i].at - failing[i - 1].at).count()
        << " ms after the one before: the failing host was asked more than one probe a wait";
  EXPECT_EQ(recovery_water(*screenshot(home.path(), "tiles_failing.png")), 0u)
      << "water on screen while no tile has come";

  // The host is back.
  tiles.healthy = true;
  const Steady::time_point back = Steady::now();
  std::size_t water = 0;
  const auto shown = screenshot_when(
      home.path(), "tiles_back.png",
      [&](const gustline::RgbaImage& im) {
        water = recovery_water(im);
        return water > im.width * (im.height - 200) * 3 / 4;
      },
      120s);
  const auto whole = Steady::now();
  ASSERT_TRUE(shown) << "no screenshot";
  EXPECT_GT(water, shown->width * (shown->height - 200) * 3 / 4)
      << "the view's basemap did not come back with its host\n"
      << slurp(window.err);
  std::cout << "[recovery] the whole view's basemap on screen "
            << std::chrono::duration_cast<std::chrono::milliseconds>(whole - back).count()
            << " ms after the tile host's return\n";

  // The request log after the return: the first good answer (the probe),
  // then every tile of the view asked sooner than the next probe would be.
  std::vector<RecoveryTileHost::Asked> after;
  for (const auto& a : view_tiles(tiles.log()))
    if (a.answered) after.push_back(a);
  ASSERT_FALSE(after.empty());
  std::set<std::string> distinct;
  for (const auto& a : after) distinct.insert(a.path);
  // 1280 x 800 points at zoom 7 need 6 x 5 tiles, or 6 x 4.
  EXPECT_GE(distinct.size(), 24u) << "not every tile of the view was asked for again";
  // Asked as the host's share frees up, each round on the answers of the one
  // before, so on a loaded machine the rounds take what the answers take; but
  // no ask waits out a back-off, and all are done long before tiles waiting
  // each on its own back-off (5 s doubling) would be.
  const auto ms = [](auto d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  for (std::size_t i = 1; i < after.size(); ++i)
    EXPECT_LT(after[i].at - after[i - 1].at, gustline::tile_host_retry_delay(1))
        << after[i].path << " was asked " << ms(after[i].at - after[i - 1].at)
        << " ms after the ask before it: a tile waited out a back-off";
  const auto spread = after.back().at - after.front().at;
  EXPECT_LT(spread, 4 * gustline::tile_host_retry_delay(1))
      << "the missing tiles were asked " << ms(spread) << " ms apart after the first good answer, not at once";
  for (std::size_t i = 1; i < after.size(); ++i)
    EXPECT_NE(after[i].path, after[0].path) << "the tile of the first good answer was asked again";

  ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(window, 60s), 0) << slurp(window.err);
}

// A tile host that takes every request and never answers: not a status
// line, not a byte, until the client hangs up. With `index_answers` its tile
// index answers (a profile that has the index already, as after a first
// run) and only the tiles go unanswered.
struct StalledTileHost {
  test_support::FixtureServer server;
  explicit StalledTileHost(bool index_answers) {
    const std::string host(gustline::vector_tile_host());
    server.route("GET", "/planet", [host, index_answers](const FixtureRequest&) {
      if (!index_answers) {
        FixtureResponse none;
        none.silent = true;
        return none;
      }
      return FixtureResponse{
          200, {{"Content-Type", "application/json"}}, R"({"tiles":[")" + host + R"(/planet/{z}/{x}/{y}.pbf"]})"};
    });
    server.route_prefix("GET", "/planet/", [](const FixtureRequest&) {
      FixtureResponse none;
      none.silent = true;
      return none;
    });
  }
  std::size_t tile_requests() const {
    std::size_t n = 0;
    for (const auto& r : server.requests()) n += r.path.starts_with("/planet/");
    return n;
  }
};

// Whether the window's last frame drew `text` on the map, as the window
// wrote its items.
bool recovery_map_says(const std::filesystem::path& drawn, std::string_view text) {
  std::istringstream in(slurp(drawn));
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("map\t") && line.find(text) != std::string::npos) return true;
  return false;
}

// The vector tile host stalling, from a fresh profile (the tile index is the
// first thing asked and never answered) and with the index answering (the
// tiles never answered): the map names the host and what it did ("sent
// nothing for 10 s") while the requests are still out, before the client's
// stall limit (30 s) ends any of them; only the host's share of the tiles
// is ever sent; once the limit ends them the line says so.
TEST(RecoveryOnDisplay, AStalledTileHostIsNamedOnTheMapWithinTheStallLimit) {
  GUSTLINE_WINDOW_CASE();
  const std::string host(gustline::url_host(gustline::vector_tile_host()));
  const std::string silent =
      gustline::basemap_failure_line({host, "sent nothing for 10 s", true});
  const std::string ended = gustline::basemap_failure_line({host, "did not answer in time"});
  for (const bool index_answers : {false, true}) {
    SCOPED_TRACE(index_answers ? "the tiles stall" : "the tile index stalls");
    StalledTileHost tiles(index_answers);
    test_support::TempDir home;
    write_settings_past_first_run(home.path());
    auto env = window_env(home.path());
    add_rewrite(env, std::string(gustline::vector_tile_host()), tiles.server.base_url());
    env["GUSTLINE_TEST_NOW"] = "2026-12-15T18:00:00Z";
    test_support::TempDir texts;
    const auto drawn = texts.path() / "drawn.txt";
    env["GUSTLINE_TEST_UI_TEXT"] = drawn.string();
    std::string why;
    const Child window = open_window({"gustline://goto/KLOT,-88.08,41.6,7,bm:liberty"}, env, home.path(), why);
    ASSERT_NE(window.pid, -1) << why;
    const Reaper reaper{window.pid};

    ASSERT_TRUE(test_support::wait_until(
        [&] { return index_answers ? tiles.tile_requests() > 0 : tiles.server.request_count() > 0; }, 120s))
        << "nothing was asked of the tile host\n"
        << slurp(window.err);
    ASSERT_TRUE(test_support::wait_until([&] { return recovery_map_says(drawn, silent); }, 120s, 20ms))
        << "the stalled host is not named on the map\n"
        << slurp(drawn) << slurp(window.err);
    EXPECT_EQ(tiles.server.closed_stalls(), 0u)
        << "the host was named only after the stall limit had ended its requests";
    EXPECT_LE(tiles.tile_requests(), gustline::kMaxTileRequestsPerHost)
        << "more tiles sent to the silent host than its share";
    if (!index_answers) EXPECT_EQ(tiles.tile_requests(), 0u) << "a tile asked for without the index";

    // The limit ends what was out; the line says what that was.
    ASSERT_TRUE(test_support::wait_until([&] { return recovery_map_says(drawn, ended); }, 180s, 50ms))
        << "no word once the stall limit ended the requests\n"
        << slurp(drawn) << slurp(window.err);
    EXPECT_GE(tiles.server.closed_stalls(), 1u);
    if (index_answers)
      EXPECT_LE(tiles.tile_requests(), gustline::kMaxTileRequestsPerHost + 1)
          << "the queued tiles were sent once the first ones ended";
    std::istringstream log(slurp(window.err));
    for (std::string line; std::getline(log, line);)
      EXPECT_FALSE(line.find("tile") != std::string::npos && line.find("timed out") != std::string::npos)
          << "a tile request logged as timed out: " << line;

    ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
    EXPECT_EQ(wait_exit(window, 60s), 0) << slurp(window.err);
  }
}

}  // namespace

namespace {

// The follow badge's fill, (40, 90, 150) at 220 of 255 over the map, at the
// right edge: under the colour bar's head, or below the storm card when the
// card stands there.
std::size_t recovery_follow_badge(const gustline::RgbaImage& im) {
  const int w = static_cast<int>(im.width), h = static_cast<int>(im.height);
  return count_colour(im, 40, 90, 150, 24, w - 180, 330, w, h - 90);
}

// The storm table's stale line: amber (240, 170, 60) text between the
// drawer's title and `below`, where the header stood while the feed answered.
std::size_t recovery_stale_line(const gustline::RgbaImage& im, int below) {
  return count_text_colour(im, {240, 170, 60}, {36, 38, 44}, 40, 0, 60, 720, below);
}

// The border of an error toast, (220, 90, 90), at the right of the screen.
std::size_t recovery_error_toast(const gustline::RgbaImage& im) {
  const int w = static_cast<int>(im.width);
  return count_colour(im, 220, 90, 90, 12, w - 460, 300, w, 720);
}

// How far from grey the pixels within 12 points of (x, y) are, summed: a
// ring in its severity's colour, and half of it when the ring is dimmed.
double recovery_colourfulness(const gustline::RgbaImage& im, int x, int y) {
  double sum = 0;
  for (int yy = std::max(0, y - 12); yy <= y + 12 && yy < static_cast<int>(im.height); ++yy)
    for (int xx = std::max(0, x - 12); xx <= x + 12 && xx < static_cast<int>(im.width); ++xx) {
      const auto* p = &im.pixels[(static_cast<std::size_t>(yy) * im.width + static_cast<std::size_t>(xx)) * 4];
      sum += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
    }
  return sum;
}

// The storm-tracking product failing for one poll over the Tampa Bay cells,
// the most severe one followed: the cells stay on the map, dimmed; the
// table keeps its rows under its stale line ("Storm cells: … · last good …
// · next try …"), never "no storms"; the follow badge stays.
TEST(RecoveryOnDisplay, AFailedStormTrackingPollKeepsTheCellsDimmedAndTheFollow) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(dir, "level3");
  level3_test::Level3Services store;
  store.put_tampa_bay_storm_products(dir);
  const std::string tracking = "TBW_NST_2021_04_19_19_02_24";
  const auto tracking_asked = [&] { return store.server().request_count("GET", "/bucket/" + tracking); };

  test_support::TempDir home;
  std::string why;
  const Child window = open_tampa_bay_window(home.path(), store.server().base_url(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};
  std::optional<int> first_row_y;
  const auto listed = open_storm_table(home.path(), first_row_y);
  ASSERT_TRUE(listed && first_row_y) << "the table shows no rows\n" << slurp(window.err);
  // The header row stands above the first row: the band above it holds no amber yet.
  const int band_bottom = *first_row_y - 30;
  EXPECT_LT(recovery_stale_line(*listed, band_bottom), 10u) << "a stale line while the feed answers";
  ASSERT_TRUE(click_at(home.path(), 300, *first_row_y + 4));

  // The cell goes right of the table and its popover opens (as the row-click case reads it).
  const auto placement = gustline::storm_pick_placement({0, 0, 1280, 800}, {10, 58, 1206, 704}, 730,
                                                        static_cast<float>(*first_row_y + 4));
  const int cx = static_cast<int>(placement.cell.x), cy = static_cast<int>(placement.cell.y);
  const int px = static_cast<int>(placement.popover[0]), py = static_cast<int>(placement.popover[1]);
  ASSERT_TRUE(screenshot_when(home.path(), "picked.png", [](const gustline::RgbaImage&) { return true; }, 10s));
  // "⌖ Follow" is the popover's first button under its title: clicked
  // where it stands on this screen, then about there, until the badge
  // shows. A second click on the button ends the follow again, so each
  // click waits long enough for a slow machine's frame to show the badge
  // before the next is tried.
  std::size_t badge = 0;
  for (const int dy : {38, 32, 44, 26, 50, 56, 62, 68}) {
    if (badge >= 40) break;
    ASSERT_TRUE(click_at(home.path(), px + 40, py + dy));
    const auto shot = screenshot_when(
        home.path(), "following.png",
        [&](const gustline::RgbaImage& im) { return (badge = recovery_follow_badge(im)) >= 40; }, 15s);
    ASSERT_TRUE(shot);
  }
  ASSERT_GE(badge, 40u) << "no follow badge after clicking down the popover at " << px << "," << py;
  // The ring as it stands once the pick's own highlight has gone: two shots
  // in a row that agree about it.
  std::optional<gustline::RgbaImage> previous;
  const auto followed = screenshot_when(
      home.path(), "followed.png",
      [&](const gustline::RgbaImage& im) {
        const bool still = previous && screen_changed(*previous, im, cx - 12, cy - 12, cx + 13, cy + 13) == 0;
        previous = im;
        return still;
      },
      60s);
  ASSERT_TRUE(followed);

  // The next poll's storm-tracking product fails.
  const std::size_t asked_before = tracking_asked();
  store.put_failing_object(tracking, 500);
  ASSERT_TRUE(test_support::wait_until([&] { return tracking_asked() > asked_before; }, 300s, 200ms))
      << "the cells were not polled again\n"
      << slurp(window.err);
  // The failure's toast stands over the badge for its seconds: read once it went.
  std::size_t stale = 0, kept_badge = 0;
  const auto failed = screenshot_when(
      home.path(), "cells_stale.png",
      [&](const gustline::RgbaImage& im) {
        stale = recovery_stale_line(im, band_bottom);
        kept_badge = recovery_follow_badge(im);
        return stale >= 20 && recovery_error_toast(im) == 0 && kept_badge * 5 >= badge * 4;
      },
      120s);
  ASSERT_TRUE(failed) << "no screenshot";
  EXPECT_GE(stale, 20u) << "no stale line over the table after the failed poll\n" << slurp(window.err);
  EXPECT_GE(kept_badge * 5, badge * 4) << "the follow ended with one failed poll\n" << slurp(window.err);
  // The followed cell's ring where the pick put it: kept, at about half its strength.
  const double before = recovery_colourfulness(*followed, cx, cy), after = recovery_colourfulness(*failed, cx, cy);
  std::cout << "[recovery] ring colour at " << cx << "," << cy << ": " << before << " before, " << after << " after\n";
  EXPECT_GT(before, 0.0) << "no ring at " << cx << "," << cy << " before the failure";
  EXPECT_GT(after, before * 0.25) << "the cell went from the map with the failed poll";
  // The echoes under the ring keep their colours: the ring's share of the
  // patch is what dims.
  EXPECT_LT(after, before * 0.9) << "the kept cell is drawn as current";
  EXPECT_EQ(slurp(window.err).find("No tracked storm cells"), std::string::npos);
  ASSERT_EQ(::kill(window.pid, SIGTERM), 0);
  EXPECT_EQ(wait_exit(window, 60s), 0) << slurp(window.err);
}

}  // namespace
