// What the window paints while nothing but a warning's outline pulses, with
// the real KLOT volume on the map, painted through the map renderer and the
// toolkit's GL backend as the shell paints: the map is never drawn again,
// the outline's steps come at their governed rate and paint only the
// outline's area, and no step comes at all while the window is out of focus
// or minimised or animation is reduced. The battery saver slows the steps.
// The pointer moving over the map paints only where its readout stood and
// stands, and draws none of the map's layers.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include "app/pane/camera.hpp"
#include "app/pane/overlays/warning_emphasis.hpp"
#include "app/tests/frame/loaded_screen.hpp"
#include "app/tests/gl_window_shell.hpp"
#include "test-support/wait.hpp"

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
    loaded_screen::RecordRenderer renderer(s.app);
    ASSERT_TRUE(renderer.start());
    s.app.settings.reduce_motion = c.reduce_motion;
    s.app.settings.battery_saver = c.battery_saver;
    overlay_on(s.app.overlays, OverlayKind::Alerts) = true;
    s.app.alert_features = {idle_paint_warning()};

    FrameOutcome out;
    const base::SysTime wall0 = base::clock().now();
    int frames = 0;
    const auto frame = [&] {
      out = loaded_screen::painted_frame(s, shell, [&](FrameInput& in) {
        in.focused = c.focused;
        in.minimised = c.minimised;
        in.wall = wall0 + frames * 16ms;
      });
      ++frames;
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
    if (c.max_steps == 0) {
      EXPECT_GE(soonest, 100ms) << "a still window asks for frames at its idle pace only";
    } else {
      EXPECT_LT(soonest, 100ms) << "the next step is asked for";
    }
    if (c.battery_saver) {
      EXPECT_GE(soonest, 50ms) << "the battery saver's pace";
    }
  }
}

TEST(IdlePaint, ThePointerMovingOverTheMapPaintsOnlyTheReadoutsArea) {
  GUSTLINE_REQUIRE_KLOT_VOLUME(volume);
  LoadedScreen s(volume);
  GUSTLINE_REQUIRE_GL_SHELL(shell, 1280, 800);
  loaded_screen::RecordRenderer renderer(s.app);
  ASSERT_TRUE(renderer.start());
  const auto frame = [&] { loaded_screen::painted_frame(s, shell); };
  const auto readout = [&]() -> std::optional<test_support::DrawnWindow> {
    for (const auto& w : s.ui.drawn_windows())
      if (w.name == "##pane_readout") return w;
    return std::nullopt;
  };
  s.ui.mouse_to(600, 400);
  for (int i = 0; i < 60; ++i) frame();
  // The sweep under the pointer is built on a worker; a loaded machine may
  // take many frames to hand it over.
  (void)test_support::wait_until([&] { return frame(), readout().has_value(); }, std::chrono::seconds(60),
                                 std::chrono::milliseconds(1));
  shell.reset_counts();
  const std::uint64_t draws = (*renderer).layer_draws;
  auto before = readout();
  ASSERT_TRUE(before) << "the readout follows the pointer";
  int outside = 0;
  // Slowly to the south-east, then a jump back to the west: the readout
  // moves with the pointer and flips to its other side.
  for (int i = 1; i <= 40; ++i) {
    s.ui.mouse_to(i == 25 ? 300.0f : 600 + 4.0f * float(i), 400 + 2.0f * float(i));
    frame();
    const auto now = readout();
    ASSERT_TRUE(now);
    ASSERT_TRUE(shell.last_area()) << "move " << i << " was not shown";
    // The readout where it stood and where it stands, with its border's
    // anti-aliasing and a pixel's rounding around.
    const auto& a = *shell.last_area();
    const float x0 = std::min(before->min_x, now->min_x) - 4, x1 = std::max(before->max_x, now->max_x) + 4;
    const float y0 = std::min(before->min_y, now->min_y) - 4, y1 = std::max(before->max_y, now->max_y) + 4;
    outside += a.min_x < x0 || a.min_y < y0 || a.max_x > x1 || a.max_y > y1;
    before = now;
  }
  EXPECT_EQ(outside, 0) << "a move painted more than the readout's area";
  EXPECT_EQ(shell.map_redraws(), 0) << "the pointer changes nothing the map shows";
  EXPECT_EQ((*renderer).layer_draws, draws) << "a move drew the map's layers";
}

}  // namespace
}  // namespace gustline
