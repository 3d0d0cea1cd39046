// The Sensors page and the mini loop as units of the frame: a click on
// their close is seen by their Apply row alone. The frames are walked row by
// row, and the overlay switch the close turns off is read at the frame's
// start, just before the unit's Apply row and at its end.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/frame/action_host.hpp"
#include "app/frame/frame.hpp"
#include "app/frame/phases.hpp"
#include "app/tests/frame/phase_walk.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/widgets/drawer.hpp"
#include "app/ui/mini_loop/mini_loop_body.hpp"
#include "app/ui/ui_state.hpp"
#include "test-support/client_options.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

TEST(SensorsAndMiniLoopFrame, EachUnitsDrawLeavesTheSwitchAndItsApplyRowTurnsItOff) {
  const test_support::LoopbackOnly loopback;
  const test_support::TempHome home;
  test_support::UiHarness ui(1000, 700);
  struct Case {
    const char* what;
    OverlayKind overlay;
    const char* window;  // where the close button is
    const char* button;
    std::string_view apply_row;
  };
  const Case cases[] = {
      {"the Sensors page's close", OverlayKind::Sensors, kDrawerHeaderId, "Close", "sensors window outcome"},
      {"the mini loop's close", OverlayKind::MiniLoop, kMiniLoopWindow, "mini loop close", "mini loop outcome"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No site: nothing is fetched for the page or the loop.
    TestRecord app(siteless_frame_record());
    const Instant t0 = Instant{} + 100h;
    const auto frame = [&] { ui.frame([&] { update_frame(app, focused_frame_at(t0)); }); };
    overlay_on(app.overlays, c.overlay) = true;
    for (int i = 0; i < 4; ++i) frame();
    const auto button = ui.find(c.window, c.button);
    ASSERT_TRUE(button);
    test_support::PhaseWalk walk(app, c.apply_row,
                                 [&] { return std::to_string(overlay_on(app.overlays, c.overlay)); });
    ASSERT_TRUE(ui.click(*button, [&] { walk.frame(focused_frame_at(t0)); }));
    EXPECT_FALSE(overlay_on(app.overlays, c.overlay)) << "the close wrote nothing";
    walk.expect_only_the_row_wrote();
    frame();
    EXPECT_FALSE(ui.find(c.window, c.button)) << "still shown after its close";
  }
}

}  // namespace
}  // namespace gustline
