// A loop's second round shows each frame from the images its first round
// built: a frame the pane showed lately comes back with its images, so the
// step builds nothing; and, painted as the window paints, from the picture
// of the map its first round drew, so the step draws no map layer and shows
// what drawing everything again would. Stopped, the loop's pictures go.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <imgui.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/frame/action_host.hpp"
#include "app/frame/phases.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/tests/frame/loaded_screen.hpp"
#include "app/tests/gl_window_shell.hpp"

namespace gustline {
namespace {

using loaded_screen::LoadedScreen;

TEST(LoopFrames, TheSecondRoundShowsEachFrameFromTheImagesOfTheFirst) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(volume);
  LoadedScreen s(volume);
  App& app = s.app;
  Pane& pane = app.panes[0];
  // Three held frames, each its own decoded volume as the cache holds them.
  constexpr std::size_t kFrames = 3;
  pane.frame_keys.clear();
  for (std::size_t i = 0; i < kFrames; ++i) {
    pane.frame_keys.push_back(fmt::format("KLOT20220317_00{:02}42_V06", 6 + i));
    app.volume_cache.put(pane.frame_keys.back(), std::make_shared<const radar_archive::RadarScan>(*volume));
  }
  pane.frame_cursor = pane.frame_keys.size() - 1;
  s.settle();
  s.press_slot(82);  // R

  const auto shown_key = [&] { return SweepCacheKey{static_cast<std::uint8_t>(pane.product), pane.tilt, false}; };
  // The frames whose image the loop showed once; then, in a later round,
  // whether each frame's step found its image at once.
  std::map<std::string, bool> shown_once, image_at_step;
  std::string last_name;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (image_at_step.size() < kFrames && std::chrono::steady_clock::now() < limit) {
    s.frame();
    if (!pane.scan) continue;
    const std::string name = pane.scan->name;
    const bool stepped = std::exchange(last_name, name) != name;
    if (shown_once.size() < kFrames) {
      if (pane.scan->sweeps.contains(shown_key())) shown_once[name] = true;
    } else if (stepped && !image_at_step.contains(name)) {
      image_at_step[name] = pane.scan->sweeps.contains(shown_key());
    }
  }
  ASSERT_EQ(shown_once.size(), kFrames) << "the loop showed every frame's image";
  ASSERT_EQ(image_at_step.size(), kFrames) << "the loop came round again";
  for (const auto& [name, at_once] : image_at_step) EXPECT_TRUE(at_once) << name << ": its image was built again";
}

TEST(LoopFrames, AStepAfterTheFirstRoundDrawsNoMapLayerAndShowsWhatARedrawShows) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(volume);
  LoadedScreen s(volume);
  GUSTLINE_REQUIRE_GL_SHELL(shell, 1280, 800);
  App& app = s.app;
  loaded_screen::RecordRenderer record_renderer(app);
  ASSERT_TRUE(record_renderer.start());
  MapRenderer& renderer = *record_renderer;
  Pane& pane = app.panes[0];
  // Three frames, each a volume of its own: the later ones lack the first
  // radials of every sweep, so each frame's map shows other pixels.
  constexpr std::size_t kFrames = 3;
  pane.frame_keys.clear();
  for (std::size_t i = 0; i < kFrames; ++i) {
    auto copy = std::make_shared<radar_archive::RadarScan>(*volume);
    for (auto& sweep : copy->sweeps)
      sweep.radials.erase(sweep.radials.begin(),
                          sweep.radials.begin() + static_cast<std::ptrdiff_t>(std::min(sweep.radials.size(), 60 * i)));
    pane.frame_keys.push_back(fmt::format("KLOT20220317_00{:02}42_V06", 6 + i));
    app.volume_cache.put(pane.frame_keys.back(), std::move(copy));
  }
  pane.frame_cursor = pane.frame_keys.size() - 1;
  const auto frame = [&] { loaded_screen::painted_frame(s, shell); };
  for (int i = 0; i < 20; ++i) frame();
  s.ui.key(82, true);  // R
  frame();
  s.ui.key(82, false);
  frame();
  ASSERT_TRUE(pane.playing);

  // Steps: a frame that shows another volume than the frame before.
  std::string last;
  const auto stepped = [&] { return pane.scan && std::exchange(last, pane.scan->name) != pane.scan->name; };
  // The first rounds, until every frame's picture is drawn: its sweep image
  // is built off the frame while the pane still shows the frame before.
  std::map<std::string, std::uint64_t> drawn_radar;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (drawn_radar.size() < kFrames && std::chrono::steady_clock::now() < limit) {
    frame();
    stepped();
    const auto built_key = app.radar_build_keys.find(0);
    if (pane.scan && built_key != app.radar_build_keys.end() && renderer.layer_caches.contains(0))
      drawn_radar[pane.scan->name] = renderer.layer_caches.at(0).radar;
  }
  ASSERT_EQ(drawn_radar.size(), kFrames) << "the loop drew every frame";
  // Round off what is in flight: up to the next step of the first frame.
  while (!(stepped() && pane.scan->name == pane.frame_keys.front()) && std::chrono::steady_clock::now() < limit)
    frame();

  // Two more rounds: every step copies a picture the loop drew, and shows
  // what the same frame shows once every layer is drawn again.
  // The window above the time bar, whose play mark moves between frames.
  const auto map_above_time_bar = [](std::vector<std::uint8_t> px) {
    px.erase(px.begin(), px.begin() + 1280 * 4 * 100);  // rows from the bottom
    return px;
  };
  std::vector<std::uint8_t> last_shown;
  std::size_t steps = 0;
  while (steps < 2 * kFrames && std::chrono::steady_clock::now() < limit) {
    const std::uint64_t draws = renderer.layer_draws;
    frame();
    if (!stepped()) continue;
    ++steps;
    SCOPED_TRACE(pane.scan->name);
    EXPECT_EQ(renderer.layer_draws, draws) << "the step drew the map's layers";
    ASSERT_TRUE(shell.last_area()) << "the step was shown";
    const auto shown = map_above_time_bar(shell.pixels());
    EXPECT_NE(shown, last_shown) << "the step shows the frame before";
    last_shown = shown;
    force_layer_redraw(renderer);
    shell.forget();
    frame();
    ASSERT_FALSE(stepped()) << "the loop stepped again at once";
    EXPECT_TRUE(shown == map_above_time_bar(shell.pixels())) << "the step shows other pixels than a redraw";
    // The redraw drew the frame's picture again, to no other key.
    EXPECT_EQ(renderer.layer_caches.at(0).radar, drawn_radar[pane.scan->name]);
  }
  EXPECT_EQ(steps, 2 * kFrames);
  EXPECT_LE(renderer.layer_caches.at(0).held.size() + 1, kFrames);

  // Stopped, the loop keeps the picture shown only.
  pane.playing = false;
  frame();
  EXPECT_TRUE(renderer.layer_caches.at(0).held.empty());
}

// While a loop plays, the time strip and the pill read one state in each
// frame, in one pane and in four, the loop started by R or by Space: the
// frame the strip marks when it draws is the one the map shows and the pill
// names when the chrome draws.
TEST(LoopFrames, TheStripMarksTheFrameThePillNames) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(volume);
  struct Case {
    const char* name;
    std::size_t panes, active;
    int start_slot;  // the key that starts the loop
  };
  const Case cases[] = {{"one pane, R", 1, 0, 82}, {"four panes, the third active, R", 4, 2, 82},
                        {"one pane, Space", 1, 0, -1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LoadedScreen s(volume);
    App& app = s.app;
    if (k.panes > 1) s.act(palette_action::SetPanes{k.panes});
    app.active_pane = k.active;
    Pane& pane = app.panes[k.active];
    pane.live = false;
    constexpr std::size_t kFrames = 4;
    pane.frame_keys.clear();
    for (std::size_t i = 0; i < kFrames; ++i) {
      pane.frame_keys.push_back(fmt::format("KLOT20220317_00{:02}42_V06", 5 + i));
      app.volume_cache.put(pane.frame_keys.back(), std::make_shared<const radar_archive::RadarScan>(*volume));
    }
    pane.frame_cursor = kFrames - 1;
    s.settle();
    ImGui::SetCurrentContext(s.ui.context());
    s.press_slot(k.start_slot < 0 ? ImGui::GetIO().KeyMap[ImGuiKey_Space] : k.start_slot);
    ASSERT_TRUE(pane.playing);

    std::set<std::string> named;
    std::size_t compared = 0;
    for (int f = 0; f < 60; ++f) {
      std::string at_strip, at_pill;
      s.ui.frame([&] {
        const FrameInput in = s.input();
        FrameOutcome out;
        FrameActionHost host(app);
        FrameContext c{.app = app, .in = in, .out = out, .host = host};
        for (const FramePhase& phase : frame_phases()) {
          if (phase.name == "time controls" && pane.frame_cursor < pane.frame_keys.size())
            at_strip = pane.frame_keys[pane.frame_cursor];
          if (phase.name == "chrome" && pane.scan) at_pill = pane.scan->name;
          phase.run(c);
        }
        s.t0 += std::chrono::milliseconds(120);
        s.ui_time += 0.12;
      });
      if (at_pill.empty()) continue;
      ++compared;
      named.insert(at_pill);
      EXPECT_EQ(at_strip, at_pill) << "frame " << f << ": the strip and the pill name two frames";
    }
    EXPECT_GT(compared, 0u);
    EXPECT_GE(named.size(), 3u) << "the loop did not move";
  }
}

}  // namespace
}  // namespace gustline
