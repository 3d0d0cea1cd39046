// A loop's second round shows each frame from the images its first round
// built: a frame the pane showed lately comes back with its images, so the
// step builds nothing; and, painted as the window paints, from the picture
// of the map its first round drew, so the step draws no map layer and shows
// what drawing everything again would. Stopped, the loop's pictures go.
// With a derived layer on, each frame's grids are computed once and shown on
// the step onto that frame, valid at its time, without a texture upload.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <imgui.h>

#include <chrono>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/frame/fetch_starts/derived_layers.hpp"
#include "app/frame/action_host.hpp"
#include "app/frame/phases.hpp"
#include "app/frame/window_picture.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/tasks/archive_tasks.hpp"
#include "app/tests/frame/loaded_screen.hpp"
#include "app/tests/gl_window_shell.hpp"

namespace gustline {
namespace {

using loaded_screen::LoadedScreen;

// `frames` loop frames held in the volume cache, each a volume of its own:
// the later ones lack the first radials of every sweep, so each frame's map
// shows other pixels; with `sweeps`, only that many of the lowest sweeps.
void hold_distinct_frames(App& app, const radar_archive::RadarScan& volume, std::size_t frames,
                          std::size_t sweeps = std::numeric_limits<std::size_t>::max()) {
  Pane& pane = app.panes[0];
  pane.frame_keys.clear();
  for (std::size_t i = 0; i < frames; ++i) {
    auto copy = std::make_shared<radar_archive::RadarScan>(volume);
    copy->sweeps.resize(std::min(copy->sweeps.size(), sweeps));
    for (auto& sweep : copy->sweeps)
      sweep.radials.erase(sweep.radials.begin(),
                          sweep.radials.begin() + static_cast<std::ptrdiff_t>(std::min(sweep.radials.size(), 60 * i)));
    pane.frame_keys.push_back(fmt::format("KLOT20220317_00{:02}42_V06", 6 + i));
    app.volume_cache.put(pane.frame_keys.back(), std::move(copy));
  }
  pane.frame_cursor = pane.frame_keys.size() - 1;
}

// Twenty frames to settle, then R pressed for a frame and let go for one.
template <class Frame>
void start_loop(LoadedScreen& s, const Frame& frame) {
  for (int i = 0; i < 20; ++i) frame();
  s.ui.key(82, true);  // R
  frame();
  s.ui.key(82, false);
  frame();
}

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
  // Three frames, each a volume of its own.
  constexpr std::size_t kFrames = 3;
  hold_distinct_frames(app, *volume, kFrames);
  const auto frame = [&] { loaded_screen::painted_frame(s, shell); };
  start_loop(s, frame);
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

// Once a round kept the window as it showed each frame, a step copies the
// kept window where its picture differs from the last and paints nothing
// else but what the toolkit draws otherwise than then (the time bar): no
// layer drawn, less than the window painted, and what a redraw of
// everything shows. A pan, a tile arriving or another moment draws anew,
// and the kept windows go.
TEST(LoopFrames, ALaterRoundsStepIsCopiedFromTheWindowKeptForItsFrame) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(volume);
  LoadedScreen s(volume);
  GUSTLINE_REQUIRE_GL_SHELL(shell, 1280, 800);
  App& app = s.app;
  loaded_screen::RecordRenderer record_renderer(app);
  ASSERT_TRUE(record_renderer.start());
  MapRenderer& renderer = *record_renderer;
  Pane& pane = app.panes[0];
  constexpr std::size_t kFrames = 3;
  hold_distinct_frames(app, *volume, kFrames);
  const auto frame = [&] { return loaded_screen::painted_frame(s, shell); };
  start_loop(s, frame);
  ASSERT_TRUE(pane.playing);
  std::string last;
  const auto stepped = [&] { return pane.scan && std::exchange(last, pane.scan->name) != pane.scan->name; };
  const LoopWindowPictures& windows = shell.loop_windows();
  // The first rounds draw every frame's picture, the next keeps the window
  // as it showed each.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(180);
  while (windows.kept() < kFrames && std::chrono::steady_clock::now() < limit) {
    frame();
    stepped();
  }
  ASSERT_EQ(windows.kept(), kFrames) << "the loop's windows were not kept";
  while (!(stepped() && pane.scan->name == pane.frame_keys.front()) && std::chrono::steady_clock::now() < limit)
    frame();

  const auto map_above_time_bar = [](std::vector<std::uint8_t> px) {
    px.erase(px.begin(), px.begin() + 1280 * 4 * 100);  // rows from the bottom
    return px;
  };
  std::map<std::string, std::vector<std::uint8_t>> shown;
  std::size_t steps = 0;
  while (steps < 2 * kFrames && std::chrono::steady_clock::now() < limit) {
    const std::uint64_t draws = renderer.layer_draws, served = windows.served();
    const FrameOutcome out = frame();
    if (!stepped()) continue;
    ++steps;
    SCOPED_TRACE(pane.scan->name);
    EXPECT_NE(out.map_pictures, 0u);
    EXPECT_EQ(windows.served(), served + 1) << "the step was painted, not copied from its kept window";
    EXPECT_EQ(renderer.layer_draws, draws) << "the step drew the map's layers";
    ASSERT_TRUE(shell.last_area()) << "the step was shown";
    const DrawnArea a = *shell.last_area();
    EXPECT_LT((a.max_x - a.min_x) * (a.max_y - a.min_y), 1280.0f * 800.0f) << "the step painted the whole window";
    shown[pane.scan->name] = map_above_time_bar(shell.pixels());
  }
  ASSERT_EQ(shown.size(), kFrames);
  // Each frame's step against everything drawn again for that frame.
  std::size_t compared = 0;
  while (compared < kFrames && std::chrono::steady_clock::now() < limit) {
    frame();
    if (!stepped()) continue;
    ++compared;
    SCOPED_TRACE(pane.scan->name);
    force_layer_redraw(renderer);
    shell.forget_all();
    const FrameOutcome out = frame();
    ASSERT_FALSE(stepped()) << "the loop stepped again at once";
    EXPECT_EQ(out.map_pictures, 0u) << "a redraw is no kept picture";
    EXPECT_TRUE(shown[pane.scan->name] == map_above_time_bar(shell.pixels()))
        << "the step showed other pixels than a redraw";
  }
  EXPECT_EQ(compared, kFrames);

  // What shows the map anew ends the kept windows: they keep the old view.
  const struct {
    const char* name;
    std::function<void()> change;
  } changes[] = {
      {"a pan", [&] { pane.center_x += 1e-4; }},
      {"another moment", [&] { s.press_slot(50); }},  // 2: velocity
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    while (windows.kept() < kFrames && std::chrono::steady_clock::now() < limit) frame();
    ASSERT_EQ(windows.kept(), kFrames);
    const std::uint64_t draws = renderer.layer_draws;
    c.change();
    while (renderer.layer_draws == draws && std::chrono::steady_clock::now() < limit) frame();
    EXPECT_GT(renderer.layer_draws, draws) << "the map was not drawn anew";
    EXPECT_EQ(windows.kept(), 0u) << "a window kept for the old map stayed";
  }
}

TEST(LoopFrames, ADerivedLayerShowsEachFramesOwnGridsComputedOnceAndDrawnFromTheirPictures) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(volume);
  // Three frames, each a volume of its own (so each frame's composite
  // differs), of the lowest sweeps only, which keeps the columns' work small.
  constexpr std::size_t kFrames = 3;
  LoadedScreen s(volume);
  hold_distinct_frames(s.app, *volume, kFrames, 4);
  App& app = s.app;
  Pane& pane = app.panes[0];
  pane.fields_on.insert(GridOverlayKind::CompositeLocal);
  GUSTLINE_REQUIRE_GL_SHELL(shell, 1280, 800);
  loaded_screen::RecordRenderer record_renderer(app);
  ASSERT_TRUE(record_renderer.start());
  const auto frame = [&] { loaded_screen::painted_frame(s, shell); };
  start_loop(s, frame);
  ASSERT_TRUE(pane.playing);
  const MapRenderer& renderer = *record_renderer;

  std::string last;
  const auto stepped = [&] { return pane.scan && std::exchange(last, pane.scan->name) != pane.scan->name; };
  // The composite on the map is the shown frame's: valid at its time.
  const auto grid_of_frame = [&] {
    const auto valid = app.grid_valid_times.find(GridOverlayKind::CompositeLocal);
    const auto time = parse_compact_timestamp(pane.scan->name);
    return valid != app.grid_valid_times.end() && time && valid->second == *time;
  };
  // The first rounds, until a whole round of steps each showed its frame's
  // grid at once (computed ahead, off the frame).
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(600);
  std::size_t matched_in_a_row = 0;
  while (matched_in_a_row < kFrames && std::chrono::steady_clock::now() < limit) {
    frame();
    if (stepped()) matched_in_a_row = grid_of_frame() ? matched_in_a_row + 1 : 0;
  }
  ASSERT_EQ(matched_in_a_row, kFrames) << "the loop never showed each frame's own composite on its step";
  // Let the frame after a step draw its picture, then count from here.
  while (!stepped() && std::chrono::steady_clock::now() < limit) frame();
  const std::uint64_t computed = derived_grid_computations();
  EXPECT_LE(computed, 2 * kFrames) << "the grids were computed over and over";
  const std::uint64_t uploads = renderer.grid_layer_uploads;
  const std::uint64_t radar_uploads = renderer.radar_layer_uploads;
  const std::uint64_t draws = renderer.layer_draws;

  // Two more rounds: every step shows its frame's composite, computed
  // before, from a texture made before, in a picture drawn before.
  std::size_t steps = 0;
  while (steps < 2 * kFrames && std::chrono::steady_clock::now() < limit) {
    frame();
    if (!stepped()) continue;
    ++steps;
    SCOPED_TRACE(pane.scan->name);
    EXPECT_TRUE(grid_of_frame()) << "the step shows another frame's composite";
  }
  EXPECT_EQ(steps, 2 * kFrames);
  EXPECT_EQ(derived_grid_computations(), computed) << "a frame's grids were computed again";
  EXPECT_EQ(renderer.grid_layer_uploads, uploads) << "a step uploaded its grid again";
  EXPECT_EQ(renderer.radar_layer_uploads, radar_uploads) << "a step whose picture was kept uploaded its sweep";
  EXPECT_EQ(renderer.layer_draws, draws) << "a step drew the map's layers again";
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
