#pragma once
// The whole frame in the headless UI harness as the window runs it, with the
// real KLOT volume of 2022-03-17 00:08Z loaded into its one pane: what the
// tests of the screen's layout and of its keyboard use.

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/actions/palette_actions.hpp"
#include "app/frame/frame.hpp"
#include "app/frame/palette_run.hpp"
#include "app/render/map_renderer.hpp"
#include "app/render/mercator.hpp"
#include "app/settings/settings.hpp"
#include "app/tests/actions/recording_host.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "base/http.hpp"
#include "base/runtime.hpp"
#include "radar-archive/volume/decode.hpp"
#include "test-support/client_options.hpp"
#include "test-support/data.hpp"
#include "test-support/temp_home.hpp"

namespace gustline::loaded_screen {

inline constexpr const char* kKlotVolume = "level2/KLOT20220317_000842_V06";

// Decoded once per process; none without the shared data.
inline std::shared_ptr<const radar_archive::RadarScan> klot_volume() {
  static const auto scan = []() -> std::shared_ptr<const radar_archive::RadarScan> {
    const auto path = test_support::shared_data(kKlotVolume);
    if (!path) return nullptr;
    std::ifstream in(*path, std::ios::binary);
    const radar_archive::Bytes bytes{std::istreambuf_iterator<char>(in), {}};
    auto decoded = radar_archive::decode_archive_volume(bytes);
    if (!decoded) return nullptr;
    return std::make_shared<const radar_archive::RadarScan>(std::move(*decoded));
  }();
  return scan;
}

// The window's size in points.
struct ScreenSize {
  float width = 1280, height = 800;
};

// The record once the volume has come in (past the first-run guide), drawn
// frame by frame at the window's default size (or another), the clocks
// moving 16 ms a frame.
struct LoadedScreen {
  test_support::LoopbackOnly loopback;  // the standing feeds go nowhere
  test_support::TempHome home;
  test_support::UiMotionOff still;
  test_support::UiHarness ui{1280, 800};
  RecordingActionHost host;
  // Settled settings: past the first-run guide, drawer pages and popovers at
  // their place at once (no slide to wait for).
  TestRecord app{{.panes = {"KLOT"},
                  .view = {mercator_x(-88.08), mercator_y(41.6), 7},
                  .runtime = RuntimeThreads{2, 2},
                  .http_client = true,
                  .settled_settings = true}};
  Instant t0 = Instant{} + std::chrono::hours(100);
  double ui_time = 2;  // past the launch sweep, before the release check
  float content_scale = 1;  // the monitor's

  explicit LoadedScreen(const std::shared_ptr<const radar_archive::RadarScan>& scan, ScreenSize size = {})
      : ui{size.width, size.height} {
    Pane& p = app.panes[0];
    p.live = false;
    // Its day is listed already: the frame's data step starts nothing.
    p.frame_list_for = {{"KLOT", p.selected_day}};
    if (scan) {
      using namespace std::chrono;
      const base::SysTime when{sys_days{year{2022} / 3 / 17} + minutes(8) + seconds(42)};
      (void)app.radar_messages->send(radar_fetch::Volume{"KLOT", "KLOT20220317_000842_V06", *scan, 0, when});
    }
    settle();
  }
  FrameInput input() const {
    FrameInput in;
    in.now = t0;
    in.wall = base::clock().now();
    in.focused = true;
    in.ui_time = ui_time;
    in.content_scale = content_scale;
    in.keys = ui.frame_keys();
    return in;
  }
  std::function<void()> draw() {
    return [this] {
      update_frame(app, input());
      t0 += std::chrono::milliseconds(16);
      ui_time += 0.016;
    };
  }
  void frame() { ui.frame(draw()); }
  // Windows that size themselves take their place a frame after they appear.
  void settle() {
    for (int i = 0; i < 4; ++i) frame();
  }
  void act(const PaletteAction& action) {
    run_palette_action(app, action, host);
    settle();
  }
  void press(int imgui_key) {
    ui.press_key(imgui_key, draw());
    frame();
  }
  // A key by the backend's slot (its GLFW key code: '2' is 50, 'R' 82, F2
  // 291), down for a frame and up for a frame, as the window reports it.
  void press_slot(int slot) {
    ui.key(slot, true);
    frame();
    ui.key(slot, false);
    frame();
  }
};

// A map renderer for the record on the GL context current when it is made
// (a window shell's), dropped with the panes' paints while that context is
// still there.
struct RecordRenderer {
  App& app;
  explicit RecordRenderer(App& record) : app(record) {}
  RecordRenderer(const RecordRenderer&) = delete;
  RecordRenderer& operator=(const RecordRenderer&) = delete;
  ~RecordRenderer() {
    app.pane_paints.clear();
    app.renderer.reset();
  }
  base::Status start() {
    auto built = build_map_renderer(TargetFormat::rgba8_srgb);
    if (!built) return base::fail(built.error());
    app.renderer = std::make_shared<MapRenderer>(std::move(*built));
    return {};
  }
  MapRenderer& operator*() const { return *app.renderer; }
};

// One frame of the screen painted by a window shell as the window paints it,
// with the input `adjust` changes; its outcome.
template <class Shell, class Adjust>
FrameOutcome painted_frame(LoadedScreen& s, Shell& shell, Adjust&& adjust) {
  FrameOutcome out;
  shell.begin_frame();
  s.ui.frame([&] {
    FrameInput in = s.input();
    adjust(in);
    out = update_frame(s.app, in);
  });
  s.t0 += std::chrono::milliseconds(16);
  s.ui_time += 0.016;
  shell.end_frame(out, s.app.pane_paints);
  return out;
}
template <class Shell>
FrameOutcome painted_frame(LoadedScreen& s, Shell& shell) {
  return painted_frame(s, shell, [](FrameInput&) {});
}

}  // namespace gustline::loaded_screen

// Binds `var` to the decoded KLOT volume, or skips the test (fails it under CI).
#define GUSTLINE_REQUIRE_KLOT_VOLUME(var)                                                                   \
  const auto var = ::gustline::loaded_screen::klot_volume();                                               \
  if (!var) {                                                                                              \
    if (::test_support::in_ci()) FAIL() << "shared test data missing: " << ::gustline::loaded_screen::kKlotVolume; \
    GTEST_SKIP() << "shared test data not found: " << ::gustline::loaded_screen::kKlotVolume;              \
  }
