// The pane's basemap load state over the whole frame with the KLOT volume
// loaded: the vector basemap's tile index host answering 503 leaves a
// lasting line on the pane that names the host, the index is asked again
// after its wait (not every frame), and once the host answers 200 the tiles
// load and the line goes.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>

#include "app/tests/frame/loaded_screen.hpp"
#include "app/ui/panel/panel_state.hpp"
#include "app/ui/ui_state.hpp"
#include "app/tiles/basemap_failure.hpp"
#include "app/tiles/tile_store.hpp"
#include "app/tiles/vector_pipeline.hpp"
#include "app/tiles/vector_source.hpp"
#include "test-support/http_server.hpp"
#include "test-support/vector_tile_writer.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using loaded_screen::LoadedScreen;
using test_support::FixtureRequest;
using test_support::FixtureResponse;

TEST(BasemapLoadLine, AFailingIndexHostIsNamedOnThePaneUntilItsTilesLoad) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  test_support::FixtureServer server;
  std::atomic<bool> up{false};
  std::atomic<int> index_asks{0};
  server.route("GET", "/planet", [&](const FixtureRequest&) {
    ++index_asks;
    if (!up) return FixtureResponse{503, {{"Content-Type", "text/html"}}, "<html>Service Unavailable</html>"};
    return FixtureResponse{200, {{"Content-Type", "application/json"}},
                           R"({"tiles":["https://vt.example/planet/{z}/{x}/{y}.pbf"]})"};
  });
  const std::string tile = test_support::write_vector_tile({{"water", {}}});
  server.route_prefix("GET", "/planet/", [&](const FixtureRequest&) { return FixtureResponse{200, {}, tile}; });

  LoadedScreen s(scan);
  ASSERT_EQ(s.app.panes[0].basemap, BasemapKind::dark) << "a vector basemap";
  const auto client = std::make_shared<const base::HttpClient>(test_support::rewritten_client_options(
      {{std::string(vector_tile_host()), server.base_url()}, {"https://vt.example", server.base_url()}}));
  s.app.vector_tiles = make_vector_tile_pipeline(*s.app.runtime, client, {});
  const std::string line =
      basemap_failure_line({std::string(url_host(vector_tile_host())), "answered HTTP 503"});

  ASSERT_TRUE(test_support::wait_until(
      [&] {
        s.frame();
        return s.ui.find("map", line).has_value();
      },
      std::chrono::seconds(60), std::chrono::milliseconds(5)))
      << "no load-state line while the index's host answers 503";
  // The line stands on the pane, clear of the time bar and every other window.
  const auto shown = *s.ui.find("map", line);
  EXPECT_GE(shown.min_x, 0);
  EXPECT_LE(shown.max_y, 800);
  for (const auto& w : s.ui.drawn_windows()) {
    if (w.background || w.name.starts_with("##toasts")) continue;
    const bool meets = std::min(w.max_x, shown.max_x) > std::max(w.min_x, shown.min_x) &&
                       std::min(w.max_y, shown.max_y) > std::max(w.min_y, shown.min_y);
    EXPECT_FALSE(meets) << "the line is under " << w.name;
  }

  // Two seconds of frames: the line stays and the host is not asked again.
  for (int i = 0; i < 125; ++i) s.frame();
  EXPECT_TRUE(s.ui.find("map", line));
  EXPECT_EQ(index_asks.load(), 1);

  // Past the wait the index is asked again; the host answers now, the tiles
  // come and the line goes.
  up = true;
  s.t0 += kTileRetryDelay;
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        s.frame();
        return !s.ui.find("map", line) && s.app.vector_tiles->tiles.size() > 0;
      },
      std::chrono::seconds(60), std::chrono::milliseconds(5)))
      << "the map did not come back with its host";
  EXPECT_EQ(index_asks.load(), 2);
  EXPECT_FALSE(s.app.vector_tiles->failure);
}

// With the side panel open the load-state line stands right of it, whole
// enough to read, clear of the panel and of every other window, at a few
// window sizes and on a monitor at scale 2; with the pane's error line
// under it too, which lifts it to the panel's height.
TEST(BasemapLoadLine, TheLineStandsClearOfTheOpenSidePanel) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(scan);
  test_support::FixtureServer server;
  server.route("GET", "/planet", [](const FixtureRequest&) {
    return FixtureResponse{503, {{"Content-Type", "text/html"}}, "<html>Service Unavailable</html>"};
  });
  struct Case {
    loaded_screen::ScreenSize size;
    float scale;
    bool error_line;
  };
  const Case cases[] = {{{1280, 800}, 1, false}, {{1280, 800}, 1, true},  {{1600, 1000}, 1, true},
                        {{1024, 768}, 1, true},  {{1280, 800}, 2, false}, {{1280, 800}, 2, true},
                        {{1920, 1080}, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.width << " x " << c.size.height << " at scale " << c.scale
                                    << (c.error_line ? " under the pane's error line" : ""));
    LoadedScreen s(scan, c.size);
    s.content_scale = c.scale;
    if (c.error_line) s.app.panes[0].error = "Level II fetch failed: HTTP status 503";
    s.act(pa::TogglePanel{});
    ASSERT_TRUE(s.app.ui->panel->open);
    const auto client = std::make_shared<const base::HttpClient>(
        test_support::rewritten_client_options({{std::string(vector_tile_host()), server.base_url()}}));
    s.app.vector_tiles = make_vector_tile_pipeline(*s.app.runtime, client, {});
    std::optional<UiItem> shown;
    ASSERT_TRUE(test_support::wait_until(
        [&] {
          s.frame();
          shown.reset();
          for (const UiItem& item : s.ui.items_in("map"))
            if (item.label.starts_with("Basemap unavailable")) shown = item;
          return shown.has_value();
        },
        std::chrono::seconds(60), std::chrono::milliseconds(5)))
        << "no load-state line while the index's host answers 503";
    s.settle();
    for (const UiItem& item : s.ui.items_in("map"))
      if (item.label.starts_with("Basemap unavailable")) shown = item;
    const auto windows = s.ui.drawn_windows();
    ASSERT_TRUE(std::ranges::any_of(windows, [](const auto& w) { return w.name == "panel"; })) << "no panel drawn";
    EXPECT_GE(shown->min_x, 0);
    EXPECT_LE(shown->max_x, c.size.width);
    EXPECT_LE(shown->max_y, c.size.height);
    // Enough of it to name the trouble and its host.
    EXPECT_TRUE(shown->label.starts_with("Basemap unavailable \u2014 tiles.")) << shown->label;
    // The pane's lines: the basemap's, and the error's under it.
    std::vector<UiItem> lines{*shown};
    if (c.error_line) {
      for (const UiItem& item : s.ui.items_in("map"))
        if (item.label.starts_with("Level II fetch failed")) lines.push_back(item);
      ASSERT_EQ(lines.size(), 2u) << "no error line drawn";
      EXPECT_LE(shown->max_y, lines[1].min_y) << "the basemap's line is not above the error's";
    }
    for (const UiItem& line : lines) {
      SCOPED_TRACE(line.label);
      for (const auto& w : windows) {
        if (w.background || w.tooltip || w.name.starts_with("##toasts")) continue;
        const bool meets = std::min(w.max_x, line.max_x) > std::max(w.min_x, line.min_x) &&
                           std::min(w.max_y, line.max_y) > std::max(w.min_y, line.min_y);
        EXPECT_FALSE(meets) << "the line (" << line.min_x << "," << line.min_y << ")-(" << line.max_x << ","
                            << line.max_y << ") is under " << w.name << " (" << w.min_x << "," << w.min_y << ")-("
                            << w.max_x << "," << w.max_y << ")";
      }
    }
  }
}

}  // namespace
}  // namespace gustline
