// What the window paints while nothing but a warning's outline pulses, with
// the real KLOT volume on the map, painted through the map renderer and the
// toolkit's GL backend as the shell paints: the map is never drawn again,
// the outline's steps come at their governed rate and paint only the
// outline's area, and no step comes at all while the window is out of focus
// or minimised or animation is reduced. The battery saver slows the steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "app/pane/camera.hpp"
#include "app/pane/overlays/warning_emphasis.hpp"
#include "app/tests/frame/loaded_screen.hpp"
#include "app/tests/gl_window_shell.hpp"

namespace gustline {
namespace {

using loaded_screen::LoadedScreen;
using namespace std::chrono_literals;

// An observed tornado over the radar: its outline pulses.
dezova::GeoFeature idle_paint_warning() {
  dezova::GeoFeature f;
  f.kind = dezova::FeatureKind::Warning;
  f.rings = {{{-88.4, 41.4}, {-87.8, 41.4}, {-87.8, 41.8}, {-88.4, 41.8}, {-88.4, 41.4}}};
  f.stroke = {200, 0, 0, 255};
  dezova::AlertInfo a;
  a.id = "tor";
  a.event = "Tornado Warning";
  a.tornado_detection = "OBSERVED";
  f.alert = std::move(a);
  return f;
}

TEST(IdlePaint, APulsingWarningPaintsOnlyItsOutlineAtItsRateAndNeverTheMap) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(volume);
  struct Case {
    const char* what;
    bool focused, minimised, reduce_motion, battery_saver;
    int min_steps, max_steps;  // in 2 s
  };
  const Case cases[] = {
      {"in focus", true, false, false, false, 19, 21},
      {"battery saver", true, false, false, true, 3, 5},
      {"out of focus", false, false, false, false, 0, 0},
      {"minimised", true, true, false, false, 0, 0},
      {"reduced motion", true, false, true, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadedScreen s(volume);
    GUSTLINE_REQUIRE_GL_SHELL(shell, 1280, 800);
    // The renderer's GL objects go while the shell's context is there.
    struct ReleaseRenderer {
      App& app;
      ~ReleaseRenderer() {
        app.pane_paints.clear();
        app.renderer.reset();
      }
    } release{s.app};
    auto renderer = build_map_renderer(TargetFormat::rgba8_srgb);
    ASSERT_TRUE(renderer) << renderer.error();
    s.app.renderer = std::make_shared<MapRenderer>(std::move(*renderer));
    s.app.settings.reduce_motion = c.reduce_motion;
    s.app.settings.battery_saver = c.battery_saver;
    overlay_on(s.app.overlays, OverlayKind::Alerts) = true;
    s.app.alert_features = {idle_paint_warning()};

    FrameOutcome out;
    const base::SysTime wall0 = base::clock().now();
    int frames = 0;
    const auto frame = [&] {
      shell.begin_frame();
      s.ui.frame([&] {
        FrameInput in = s.input();
        in.focused = c.focused;
        in.minimised = c.minimised;
        in.wall = wall0 + frames * 16ms;
        out = update_frame(s.app, in);
      });
      s.t0 += 16ms;
      s.ui_time += 0.016;
      ++frames;
      shell.end_frame(out);
    };
    // The sweep reaches the renderer, the layers are drawn once.
    for (int i = 0; i < 40; ++i) frame();
    shell.reset_counts();

    const Pane& pane = s.app.panes[0];
    const PaneRect rect{0, 0, 1280, 800};
    const ScreenPoint nw = project_to_screen(pane, rect, -88.4, 41.8);
    const ScreenPoint se = project_to_screen(pane, rect, -87.8, 41.4);
    int outside = 0;
    std::chrono::milliseconds soonest{100000};
    for (int i = 0; i < 125; ++i) {
      frame();
      soonest = std::min(soonest, out.next_frame_within);
      if (const auto& a = shell.last_area()) {
        // The outline is 4 points wide at most, painted with a pixel of
        // anti-aliasing on each side.
        outside += a->min_x < nw.x - 5 || a->min_y < nw.y - 5 || a->max_x > se.x + 5 || a->max_y > se.y + 5;
      }
    }
    EXPECT_EQ(shell.map_redraws(), 0) << "nothing the map shows changed";
    EXPECT_GE(shell.painted(), c.min_steps);
    EXPECT_LE(shell.painted(), c.max_steps);
    EXPECT_EQ(outside, 0) << "a step painted more than the outline's area";
    if (c.max_steps == 0)
      EXPECT_GE(soonest, 100ms) << "a still window asks for frames at its idle pace only";
    else
      EXPECT_LT(soonest, 100ms) << "the next step is asked for";
    if (c.battery_saver) EXPECT_GE(soonest, 50ms) << "the battery saver's pace";
  }
}

}  // namespace
}  // namespace gustline
