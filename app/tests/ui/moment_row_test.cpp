// The moment row: its view from the pane's moments, and a click by label
// through the harness that puts the moment on screen.

#include "app/ui/map_pane/moment_row.hpp"

#include <gtest/gtest.h>

#include "app/frame/action_host.hpp"
#include "app/frame/map_area.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/state/app.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"

namespace gustline {
namespace {

TEST(MomentRow, ButtonsForTheMomentsPresentWithTheShownOneSelected) {
  Pane p;
  EXPECT_TRUE(moment_row_view(p).buttons.empty());
  p.available_moments = {true, true, false, true, false, false, true};
  p.product = dezova::Moment::DifferentialReflectivity;
  using B = MomentRowView::Button;
  EXPECT_EQ(moment_row_view(p).buttons,
            (std::vector<B>{{"REF", 0, false}, {"VEL", 1, false}, {"ZDR", 3, true}, {"CC", 6, false}}));
}

// The row names the tilt on screen by its elevation angle, one decimal; a
// tilt past the volume's (a volume with fewer sweeps just came) names none.
TEST(MomentRow, TheTiltOnScreenIsNamedByItsAngle) {
  Pane p;
  p.available_moments = {true, true, false, false, false, false, false};
  EXPECT_EQ(moment_row_view(p).tilt, "") << "no scan, no tilt";
  auto scan = std::make_shared<PaneScan>();
  scan->tilt_angles = {0.48f, 0.88f, 1.32f, 19.5f};
  p.scan = scan;
  const std::pair<std::uint64_t, const char*> cases[] = {{0, "0.5°"}, {1, "0.9°"}, {2, "1.3°"}, {3, "19.5°"}, {4, ""}};
  for (const auto& [tilt, text] : cases) {
    p.tilt = tilt;
    EXPECT_EQ(moment_row_view(p).tilt, text) << int(tilt);
  }
}

TEST(MomentRow, ClickingVelPutsItOnThatPane) {
  TestRecord app({.panes = {"KLOT", "KTLX"}});
  app.panes[1].available_moments = {true, true, true, false, false, false, false};
  test_support::UiHarness ui(1000, 600);
  // The map area's draw and then its outcome's row, as the frame has them.
  const auto draw = [&] {
    FrameActionHost host(app);
    apply_map_area_outcome(app, draw_map_area(app), host);
  };
  ui.frame(draw);
  EXPECT_FALSE(ui.find("pane moments 0", "VEL"));  // no moments seen yet
  const auto vel = ui.find("pane moments 1", "VEL");
  ASSERT_TRUE(vel);
  EXPECT_GE(vel->min_x, 501);  // over the second pane
  ASSERT_TRUE(ui.click(*vel, draw));
  EXPECT_EQ(app.panes[1].product, dezova::Moment::Velocity);
  EXPECT_EQ(app.panes[0].product, dezova::Moment::Reflectivity);
  // The row took the click, not the pane under it.
  EXPECT_EQ(app.panes[1].site, std::optional<std::string>("KTLX"));
}

}  // namespace
}  // namespace gustline
