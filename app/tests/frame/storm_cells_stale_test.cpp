// The storm cells under the freshness rule: a poll whose storm-tracking
// product fails keeps the last cells (drawn dimmed, the table and the pill
// naming the failure, its last good answer and next try) and the cell
// followed; the next good list brings the follow back onto the cell.

#include <gtest/gtest.h>

#include <imgui.h>

#include <chrono>
#include <string>

#include "app/alerts/cell_tracking.hpp"
#include "app/frame/feed_results.hpp"
#include "app/ui/map_pane/layer_strengths.hpp"
#include "app/state/app_tasks.hpp"
#include "app/tasks/layer_fetch.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/chrome/chrome_view.hpp"
#include "app/ui/storm_cells/storm_cells_body.hpp"
#include "app/ui/storm_cells/storm_cells_view.hpp"
#include "app/ui/ui_state.hpp"
#include "base/rfc3339.hpp"
#include "dezova/tests/products/level3_test_util.hpp"
#include "test-support/data.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

StormCell stale_test_cell(std::string id, double lon, double lat) {
  StormCell c;
  c.storm_id = id;
  c.id = std::move(id);
  c.lon = lon;
  c.lat = lat;
  c.movement_deg = 90;
  c.movement_kt = 20;
  c.max_dbz = 58;
  return c;
}

struct StormCellsStale : ::testing::Test {
  StormCellsStale() {
    app.clock = &clock;
    app.layer_task_hook = [this](LayerRequest, LayerTicket t) { ticket = std::move(t); };
  }
  void pass(std::chrono::seconds span) {
    now += span;
    clock.advance(span);
  }
  // One poll of the storm cells, answered with `cells` or failed with `error`.
  void poll(std::optional<std::vector<StormCell>> cells, const std::string& error = {}) {
    ticket.reset();
    spawn_app_task({app, app, app}, layer_request::StormCells{"KTBW"});
    ASSERT_TRUE(ticket);
    if (cells) {
      ASSERT_TRUE(app.layer_results->send(LayerAnswer{ticket->id, layer_payload::StormCells{"KTBW", *cells}}));
    } else {
      ticket->fail(error);
      ASSERT_TRUE(app.layer_results->send(LayerAnswer{ticket->id, layer_payload::LayerFailed{"Storm cells", error}}));
    }
    ticket->end();
    process_alert_feed_results(app, now);
  }
  std::string table_stale() {
    const auto view = storm_cells_window_view(app, app, app, app, 0, clock.now());
    return view && view->table ? view->table->stale : "<no table>";
  }

  TestRecord app{{.panes = {"KTBW"}}};
  base::VirtualClock clock{*base::parse_rfc3339("2021-04-19T19:10:00Z")};
  Instant now = Instant{} + 1000h;
  std::optional<LayerTicket> ticket;
};

TEST_F(StormCellsStale, AFailedPollKeepsTheLastCellsDimmedAndTheFollowUntilTheCellReturns) {
  app.settings.time_display = TimeDisplay::Utc;
  app.ui->storm_cells_window->open = true;
  const StormCell r0 = stale_test_cell("R0", -82.5, 27.9), d6 = stale_test_cell("D6", -82.1, 28.3);
  poll(std::vector{r0, d6});
  ASSERT_EQ(app.feeds.cells.cells.size(), 2u);
  app.feeds.cells.tracked = TrackedCell{"KTBW", r0, now};
  EXPECT_EQ(table_stale(), "");
  EXPECT_EQ(map_layer_strengths(app, app).storm_cells, 1.0f);

  pass(120s);
  const std::string error = "storm tracking (NST): HTTP status server error (500 Internal Server Error)";
  poll(std::nullopt, error);
  ASSERT_EQ(app.feeds.cells.cells.size(), 2u) << "the last good cells went with the failed poll";
  ASSERT_TRUE(app.feeds.cells.tracked) << "the follow ended with a failed poll";
  EXPECT_EQ(app.feeds.cells.tracked->cell.id, "R0");
  const std::string stale = table_stale();
  EXPECT_TRUE(stale.starts_with("Storm cells: the service answered 500 · last good 2 min ago")) << stale;
  EXPECT_LT(map_layer_strengths(app, app).storm_cells, 1.0f) << "the kept cells are drawn as current";
  const auto pill = pill_view(app, {}).stale;
  ASSERT_TRUE(pill);
  EXPECT_NE(pill->hover.find("Storm cells: the service answered 500"), std::string::npos) << pill->hover;

  // The table says what happened over the kept rows, never "no cells".
  test_support::UiHarness ui;
  const auto view = storm_cells_window_view(app, app, app, app, 0, clock.now());
  ASSERT_TRUE(view && view->table);
  ui.frame([&] {
    ImGui::SetNextWindowSize({900, 500});
    ImGui::Begin("cells");
    const StormTableInput in{.cells = view->table->severity.cells,
                             .severities = view->table->severity.severities,
                             .row_order = view->table->row_order,
                             .stale = view->table->stale};
    storm_table_body(in, app.ui->storm_cells_window);
    ImGui::End();
  });
  EXPECT_TRUE(ui.find("stale"));
  EXPECT_TRUE(ui.find("row D6")) << "the last good rows are not shown";
  EXPECT_FALSE(ui.find("No tracked storm cells for this site right now."));

  // The cell comes back, moved east: followed again, and the pane on it.
  pass(120s);
  const StormCell moved = stale_test_cell("R0", -82.4, 27.9);
  poll(std::vector{moved, d6});
  ASSERT_TRUE(app.feeds.cells.tracked);
  EXPECT_EQ(app.feeds.cells.tracked->cell.lon, -82.4);
  EXPECT_DOUBLE_EQ(app.panes[0].center_x, mercator_fraction(-82.4, 27.9)[0]);
  EXPECT_EQ(table_stale(), "");
  EXPECT_EQ(map_layer_strengths(app, app).storm_cells, 1.0f);
}

// Nothing has come yet and the first poll failed: the table names the
// failure instead of saying there are no storms.
TEST_F(StormCellsStale, AFailedFirstPollIsNamedNotShownAsNoStorms) {
  app.ui->storm_cells_window->open = true;
  poll(std::nullopt, "storm tracking (NST): request to https://x failed: Couldn't connect to server");
  const auto view = storm_cells_window_view(app, app, app, app, 0, clock.now());
  ASSERT_TRUE(view && view->table);
  EXPECT_FALSE(view->table->stale.empty());
  test_support::UiHarness ui;
  ui.frame([&] {
    ImGui::SetNextWindowSize({900, 500});
    ImGui::Begin("cells");
    const StormTableInput in{.cells = view->table->severity.cells, .stale = view->table->stale};
    storm_table_body(in, app.ui->storm_cells_window);
    ImGui::End();
  });
  EXPECT_TRUE(ui.find("stale"));
  EXPECT_FALSE(ui.find("No tracked storm cells for this site right now."));
}

// The fetch behind the layer: with the storm-tracking product failing and
// the others answering, the poll fails with the product's error instead of
// answering with a list that holds no storms.
TEST(StormCellsFetch, AFailedTrackingProductFailsThePoll) {
  GUSTLINE_REQUIRE_DATA(dir, "level3");
  level3_test::Level3Services s;
  s.put_tampa_bay_storm_products(dir);
  const base::VirtualClock clock(*base::parse_rfc3339("2021-04-19T19:10:00Z"));
  const auto good = fetch_layer_data(layer_request::StormCells{"KTBW"}, s.client(), clock);
  ASSERT_TRUE(good) << good.error();
  EXPECT_EQ(std::get<layer_payload::StormCells>(*good).cells.size(), 24u);
  s.put_failing_object("TBW_NST_2021_04_19_19_02_24", 500);
  const auto failed = fetch_layer_data(layer_request::StormCells{"KTBW"}, s.client(), clock);
  ASSERT_FALSE(failed) << "a failed tracking product answered with "
                       << std::get<layer_payload::StormCells>(*failed).cells.size() << " cells";
  EXPECT_TRUE(failed.error().starts_with("storm tracking (NST): ")) << failed.error();
  EXPECT_NE(failed.error().find("500"), std::string::npos) << failed.error();
}

}  // namespace
}  // namespace gustline
