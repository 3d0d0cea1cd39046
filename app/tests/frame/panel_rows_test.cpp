// The side panel, the chrome, the map tool chip and the map's basemap popup
// as the frame runs them, each row of the phase table walked by hand: what
// a draw row leaves in the record, and what its apply row writes.

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <vector>

#include "app/frame/action_host.hpp"
#include "app/tests/frame/phase_walk.hpp"
#include "app/frame/frame.hpp"
#include "app/frame/phases.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/map_tool_chip/map_tool_chip_body.hpp"
#include "app/ui/ui_state.hpp"
#include "base/clock.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

class PanelRows : public ::testing::Test {
 protected:
  test_support::TempHome home;
  test_support::UiHarness ui{1280, 1400};
  // No site: the pane's data step starts nothing, and no runtime runs a fetch.
  TestRecord app{{.panes = {std::nullopt}, .settled_settings = true}};
  FrameActionHost host{app};
  Instant t0 = Instant{} + 100h;

  FrameInput at() const { return focused_frame_at(t0, ui.frame_keys()); }
  // One frame through the table; `before` runs just ahead of the row named `row`.
  template <class Before>
  void walk(std::string_view row, const Before& before) {
    const FrameInput in = at();
    FrameOutcome out;
    FrameContext c{.app = app, .in = in, .out = out, .host = host};
    for (const FramePhase& phase : frame_phases()) {
      if (phase.name == row) before();
      phase.run(c);
    }
  }
  void frame() {
    ui.frame([&] { walk("", [] {}); });
  }
  // The catalogue's Radar section header ("Radar  (n)"), where the panel drew it.
  std::optional<UiItem> radar_header() const {
    for (const UiItem& item : ui.recorder().items())
      if (item.label.starts_with("Radar  (")) return item;
    return std::nullopt;
  }
};

// A layer option picked in the panel: the record holds the old value until
// the panel's apply row, which writes that option and no other, once.
TEST_F(PanelRows, ThePanelDrawLeavesTheRecordAndItsApplyRowWritesTheChangedLayerOption) {
  app.ui->panel->open = true;
  frame();
  frame();
  // The Radar rows folded away, so the layer options stand in the list's sight.
  const auto radar = radar_header();
  ASSERT_TRUE(radar);
  ASSERT_TRUE(ui.click(*radar, [&] { walk("", [] {}); }));
  ASSERT_TRUE(ui.click("Layer options", [&] { walk("", [] {}); }));
  ASSERT_TRUE(ui.find("panel", "Winter impacts: D2"));
  ASSERT_EQ(app.wssi_day, 0);

  struct Seen {
    std::uint8_t start, before_apply, end;
  };
  std::vector<Seen> frames;
  const std::uint8_t spc_day = app.spc_outlook_day, ero_day = app.ero_day;
  const auto nowcast = app.nowcast_minutes;
  const auto spotters = app.settings.spotter_range_km;
  const auto walk_seen = [&] {
    Seen seen{app.wssi_day, 0, 0};
    walk("panel outcome", [&] { seen.before_apply = app.wssi_day; });
    seen.end = app.wssi_day;
    frames.push_back(seen);
  };
  ASSERT_TRUE(ui.click("Winter impacts: D2", walk_seen));
  EXPECT_EQ(app.wssi_day, 2);
  std::size_t written = 0;
  for (const Seen& f : frames) {
    EXPECT_EQ(f.before_apply, f.start) << "a step before the panel's apply row wrote the option";
    if (f.end != f.before_apply) ++written;
  }
  EXPECT_EQ(written, 1u);
  // The other options stay as the record held them.
  EXPECT_EQ(app.spc_outlook_day, spc_day);
  EXPECT_EQ(app.ero_day, ero_day);
  EXPECT_EQ(app.nowcast_minutes, nowcast);
  EXPECT_EQ(app.settings.spotter_range_km, spotters);
}

// The pill's toggle and the chip's Escape: their draw rows leave the panel
// and the tool as they were; their apply rows change them.
TEST_F(PanelRows, ThePillAndTheChipChangeTheRecordAtTheirApplyRows) {
  frame();
  frame();
  std::vector<std::pair<bool, bool>> panel;  // open before the chrome's apply row, and after the frame
  ASSERT_TRUE(ui.click("Show or hide the panel", [&] {
    bool before = false;
    walk("chrome outcome", [&] { before = app.ui->panel->open; });
    panel.emplace_back(before, app.ui->panel->open);
  }));
  EXPECT_TRUE(app.ui->panel->open);
  ASSERT_FALSE(panel.empty());
  EXPECT_EQ(std::ranges::count_if(panel, [](const auto& p) { return !p.first && p.second; }), 1);

  app.tool = MapTool::Measure;
  frame();
  ASSERT_TRUE(ui.find(kMapToolChipId, "Measure"));
  std::vector<std::pair<MapTool, MapTool>> tool;  // at the chip's apply row, and after the frame
  ui.press_key(ImGuiKey_Escape, [&] {
    MapTool before = MapTool::Interrogate;
    walk("map tool chip outcome", [&] { before = app.tool; });
    tool.emplace_back(before, app.tool);
  });
  ASSERT_FALSE(tool.empty());
  EXPECT_EQ(tool.front().first, MapTool::Measure) << "a step before the chip's apply row ended the tool";
  EXPECT_EQ(app.tool, MapTool::Interrogate);
}

}  // namespace
}  // namespace gustline
