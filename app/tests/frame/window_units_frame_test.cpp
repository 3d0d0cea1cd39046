// The alert rules, station cards, point windows and storm digest as the frame's table runs
// them, in the headless harness on a record built by hand: each window draws
// at its Draw row and leaves the record as it was; its Apply row, after every
// window drew, is the one step that writes what the user did.

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/frame/frame.hpp"
#include "app/tasks/layer_tickets.hpp"
#include "app/tests/frame/phase_walk.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/alert_rules/alert_rules_body.hpp"
#include "app/ui/point_windows/product_text.hpp"
#include "app/ui/station_cards/station_cards_apply.hpp"
#include "app/ui/ui_state.hpp"
#include "test-support/client_options.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

class WindowUnitsFrame : public ::testing::Test {
 protected:
  test_support::LoopbackOnly loopback;
  test_support::TempHome home;
  test_support::UiMotionOff still;
  test_support::UiHarness ui;
  // A pane with no site: the pane's data step starts no fetch.
  TestRecord app{{.panes = {std::nullopt}, .settled_settings = true}};
  Instant t0 = Instant{} + 100h;

  FrameInput at() const { return focused_frame_at(t0, ui.frame_keys()); }
  void frame() {
    ui.frame([&] { update_frame(app, at()); });
  }
  std::function<void()> draw() {
    return [this] { update_frame(app, at()); };
  }

  // Frames of one user action, the table walked by hand with `row` read around.
  test_support::PhaseWalk walk(std::string_view row, std::function<std::string()> read) {
    return test_support::PhaseWalk(app, row, std::move(read));
  }
};

TEST_F(WindowUnitsFrame, TheRulesDrawLeavesTheRecordAndItsApplyRowWritesIt) {
  app.ui->alert_rules->open = true;
  for (int i = 0; i < 3; ++i) frame();
  ASSERT_TRUE(ui.find(kAlertRulesTitle, "\xE2\x9E\x95 Add rule"));
  auto rules = walk("alert rules outcome", [&] { return std::to_string(app.settings.alert_rules.size()); });
  ASSERT_TRUE(ui.click("\xE2\x9E\x95 Add rule", [&] { rules.frame(at()); }));
  EXPECT_EQ(app.settings.alert_rules.size(), 1u);
  rules.expect_only_the_row_wrote();
}

TEST_F(WindowUnitsFrame, AStationCardClosedByItsButtonGoesAtItsApplyRow) {
  dezova::StationObs station;
  station.station_id = "NRMN";
  station.name = "Norman";
  station.lat = 35.18;
  station.lon = -97.44;
  station.source = dezova::StationSource::Mesonet;
  open_station_card(app, app, app, station);
  for (int i = 0; i < 3; ++i) frame();
  const auto windows = ui.drawn_windows();
  const auto card = std::ranges::find_if(
      windows, [](const test_support::DrawnWindow& w) { return w.name.find("###station-card") != std::string::npos; });
  ASSERT_NE(card, windows.end());
  ImGui::SetCurrentContext(ui.context());
  const ImGuiStyle& style = ImGui::GetStyle();
  const float font = ImGui::GetFontSize();
  auto cards = walk("station cards outcome", [&] { return std::to_string(app.feeds.watched_stations.size()); });
  const auto step = [&] { cards.frame(at()); };
  ui.mouse_to(card->max_x - style.FramePadding.x - font / 2, card->min_y + style.FramePadding.y + font / 2);
  ui.frame(step);
  ui.mouse_button(true);
  ui.frame(step);
  ui.mouse_button(false);
  ui.frame(step);
  EXPECT_TRUE(app.feeds.watched_stations.empty());
  cards.expect_only_the_row_wrote();
}

TEST_F(WindowUnitsFrame, TheDiscussionDrawLeavesTheRecordAndItsApplyRowWritesIt) {
  app.ui->point_windows->discussion_open = true;
  for (int i = 0; i < 3; ++i) frame();
  ASSERT_TRUE(ui.find(kDiscussionTitle, "\u27F3 Refresh"));
  // With no site the refresh says so: the error is the record's.
  auto error = walk("point windows outcome", [&] { return app.ui->point_windows->discussion_error.value_or("none"); });
  ASSERT_TRUE(ui.click("\u27F3 Refresh", [&] { error.frame(at()); }));
  EXPECT_EQ(app.ui->point_windows->discussion_error, "no site selected");
  error.expect_only_the_row_wrote();
}

TEST_F(WindowUnitsFrame, TheDigestDrawLeavesTheRecordAndItsApplyRowWritesIt) {
  app.ui->digest->open = true;
  // The warnings feed answered: the digest's all-clear is its own.
  const LayerSlot warnings = layer_slot_of(layer_request::ActiveAlerts{});
  app.freshness.started(warnings, "Warnings", app.clock->now());
  app.freshness.answered(warnings, app.clock->now());
  for (int i = 0; i < 3; ++i) frame();
  ASSERT_TRUE(ui.find("Storm Digest", "↻ Generate"));
  auto text = walk("storm digest outcome", [&] { return app.ui->digest->text; });
  ASSERT_TRUE(ui.click("↻ Generate", [&] { text.frame(at()); }));
  EXPECT_EQ(app.ui->digest->text, "No active warnings or watches in view.");
  text.expect_only_the_row_wrote();
}

TEST_F(WindowUnitsFrame, TheForecastPopoverOpensBesideTheClickAndEscapeClosesIt) {
  app.ui->point_windows->forecast_open = true;
  app.ui->point_windows->forecast_point = LonLat{-97.44, 35.18};
  app.ui->popover_anchor = std::array<float, 2>{300, 200};
  for (int i = 0; i < 3; ++i) frame();
  const auto windows = ui.drawn_windows();
  const auto popover = std::ranges::find(windows, std::string("Forecast"), &test_support::DrawnWindow::name);
  ASSERT_NE(popover, windows.end()) << "the popover opens beside the click";
  EXPECT_NEAR(popover->min_x, 312, 1);
  EXPECT_NEAR(popover->min_y, 212, 1);
  ui.press_key(ImGuiKey_Escape, draw());
  EXPECT_FALSE(app.ui->point_windows->forecast_open);
  frame();
  const auto after = ui.drawn_windows();
  EXPECT_EQ(std::ranges::find(after, std::string("Forecast"), &test_support::DrawnWindow::name), after.end());
}

}  // namespace
}  // namespace gustline
