// The storm cells in the frame: severities of the active pane's list, a
// picked row flying there and opening the popover, Follow and the badge, the
// 3D crop, the chase numbers and spoken distance, each unit's draw leaving
// the record to its Apply row, and the Storm Digest with its rewrite against
// a loopback stand-in of the language-model service.

#include <gtest/gtest.h>

#include <fmt/core.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <set>

#include "app/frame/frame.hpp"
#include "app/frame/map_area.hpp"
#include "app/frame/radar_overlays.hpp"
#include "app/pane/overlays/radar_overlay_state.hpp"
#include "app/pane/overlays/cell_symbols.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/tasks/digest_task.hpp"
#include "app/tasks/layer_tickets.hpp"
#include "app/tasks/task_errors.hpp"
#include "app/tests/frame/phase_walk.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/radar_tools/radar_tools_state.hpp"
#include "app/ui/storm_follow/storm_follow_state.hpp"
#include "app/ui/widgets/popover.hpp"
#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/storm_cells/storm_cells_apply.hpp"
#include "app/ui/storm_cells/storm_cells_body.hpp"
#include "app/ui/storm_cells/storm_cells_view.hpp"
#include "app/ui/settings_window/settings_window_view.hpp"
#include "app/ui/storm_digest/storm_digest_apply.hpp"
#include "app/ui/storm_digest/storm_digest_body.hpp"
#include "app/ui/storm_digest/storm_digest_view.hpp"
#include "app/ui/storm_follow/storm_follow_apply.hpp"
#include "app/ui/storm_follow/storm_follow_body.hpp"
#include "base/json_value.hpp"
#include "dezova/features/radar_sites.hpp"
#include "dezova/products/level3/storm_cell_table.hpp"
#include "dezova/tests/products/level3_test_util.hpp"
#include "test-support/client_options.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

// The Draw rows of the storm units as the phase table runs them.
std::optional<StormCellsOutcome> storm_cells_row(App& app, ImU32 accent) {
  const auto view = storm_cells_window_view(app, app, app, app, accent);
  if (!view) return std::nullopt;
  return draw_storm_cells_window(*view, app.ui->storm_cells_window, app.ui->drawer, app.ui->popovers);
}
StormFollowOutcome storm_follow_row(App& app, Instant now, ImU32 accent) {
  return storm_follow_body(storm_follow_view(app, app, app, app, now, accent));
}
std::optional<StormDigestOutcome> storm_digest_row(App& app) {
  return draw_storm_digest_window(app.ui->digest, app.ui->drawer);
}

StormCell storm_windows_cell(std::string id, double lon, double lat) {
  StormCell c;
  c.id = c.storm_id = std::move(id);
  c.lon = lon, c.lat = lat;
  return c;
}

// A record on KTBW with two cells, K3 the stronger.
struct StormWindowsRecord {
  TestRecord app;
  Instant t0 = Instant{} + 1000h;
  explicit StormWindowsRecord(const TestRecordOptions& options = {.panes = {"KTBW"}}) : app(options) {
    pane().center_x = pane().center_y = 0.5;
    pane().zoom = 6;
    app.map_viewport_size = {800, 600};
    app.feeds.cells.cells_site = "KTBW";
    app.feeds.cells.cells = {storm_windows_cell("D6", -82.0, 27.9), storm_windows_cell("K3", -82.6, 28.3)};
    app.feeds.cells.cells[0].max_dbz = 50;
    app.feeds.cells.cells[1].max_dbz = 64;
    app.feeds.cells.cells[1].tvs = "TVS";
    // The warnings feed has answered: the digest's words are its own.
    const LayerSlot warnings = layer_slot_of(layer_request::ActiveAlerts{});
    app.freshness.started(warnings, "Warnings", app.clock->now());
    app.freshness.answered(warnings, app.clock->now());
  }
  Pane& pane() { return app.panes.at(0); }
  void archived() {
    pane().live = false;
    pane().scan = std::make_shared<PaneScan>();
  }
};

TEST(StormWindowsSeverity, TheActivePanesListAndItsSeverities) {
  StormWindowsRecord r;
  auto v = storm_cells_severity_step(r.app, r.app);
  ASSERT_EQ(v.cells.size(), 2u);
  EXPECT_EQ(v.severities, (std::vector<std::uint8_t>{17, 55}));  // 50 dBZ: Z 33.3 x 0.5; 64 dBZ: 40 + 15
  r.app.radar_overlays = std::make_shared<RadarOverlayState>();
  r.app.radar_overlays->detections.zdr = std::pair{DetectionKey{}, ZdrResult{{{27.9, -82.0, 1, 2, 3}}, {}}};
  EXPECT_TRUE(storm_cells_severity_step(r.app, r.app).near_zdr.empty()) << "the ZDR layer is off";
  overlay_on(r.app.overlays, OverlayKind::ZdrColumns) = true;
  EXPECT_EQ(storm_cells_severity_step(r.app, r.app).near_zdr, (std::unordered_set<std::string>{"D6"}));
  r.archived();
  v = storm_cells_severity_step(r.app, r.app);
  EXPECT_TRUE(v.cells.empty());
  EXPECT_TRUE(v.severities.empty());
}

TEST(StormWindowsView, TheTableOnlyWhileOpenAndThePopoversCellWithItsFollowAndHistory) {
  StormWindowsRecord r;
  EXPECT_FALSE(storm_cells_window_view(r.app, r.app, r.app, r.app, 0)) << "neither the table nor a popover";

  r.app.ui->storm_cells_window->open = true;
  r.app.ui->storm_cells_window->sort_column = StormCellSortColumn::MaxDbz;
  r.app.ui->storm_cells_window->sort_descending = true;
  auto view = storm_cells_window_view(r.app, r.app, r.app, r.app, 0);
  ASSERT_TRUE(view && view->table);
  EXPECT_FALSE(view->popover);
  EXPECT_EQ(view->table->row_order, (std::vector<std::size_t>{1, 0})) << "K3's 64 dBZ first";
  EXPECT_EQ(view->table->severity.severities, (std::vector<std::uint8_t>{17, 55}));
  EXPECT_EQ(view->table->pane_count, 1u);
  EXPECT_EQ(view->table->active_pane, 0u);
  // The table says what its feed went through: never asked, failing, then answered.
  ASSERT_TRUE(view->table->feed);
  EXPECT_EQ(view->table->feed->text, "Storm cells: waiting for the first answer");
  const LayerSlot cells_slot = layer_slot_of(layer_request::StormCells{});
  const base::SysTime wall = r.app.frame_times.wall;
  r.app.freshness.started(cells_slot, "Storm cells", wall - std::chrono::seconds(20));
  r.app.freshness.failed(cells_slot, "the storm-cell product answered 503", wall - std::chrono::seconds(10));
  view = storm_cells_window_view(r.app, r.app, r.app, r.app, 0);
  ASSERT_TRUE(view->table->feed);
  EXPECT_TRUE(view->table->feed->failing);
  EXPECT_TRUE(view->table->feed->text.starts_with("Storm cells: the storm-cell product answered 503 · nothing "
                                                  "received yet"))
      << view->table->feed->text;
  r.app.freshness.started(cells_slot, "Storm cells", wall - std::chrono::seconds(5));
  r.app.freshness.answered(cells_slot, wall - std::chrono::seconds(4));
  view = storm_cells_window_view(r.app, r.app, r.app, r.app, 0);
  EXPECT_FALSE(view->table->feed);

  // A popover alone: the table's severities are not worked out.
  r.app.ui->storm_cells_window->open = false;
  r.app.ui->storm_cells_window->card = r.app.feeds.cells.cells[1];
  r.app.feeds.cells.history[storm_cell_key(r.app.feeds.cells.cells[1])] = {CellSample{.max_dbz = 60},
                                                                           CellSample{.max_dbz = 64}};
  view = storm_cells_window_view(r.app, r.app, r.app, r.app, 0);
  ASSERT_TRUE(view && view->popover);
  EXPECT_FALSE(view->table);
  EXPECT_EQ(view->popover->cell.id, "K3");
  EXPECT_TRUE(view->popover->placeable);
  EXPECT_FALSE(view->popover->following);
  EXPECT_EQ(view->popover->history.size(), 2u);

  r.app.feeds.cells.tracked = TrackedCell{"KTBW", r.app.feeds.cells.cells[1], {}};
  EXPECT_TRUE(storm_cells_window_view(r.app, r.app, r.app, r.app, 0)->popover->following);
  r.app.feeds.cells.tracked = TrackedCell{"KTBW", r.app.feeds.cells.cells[0], {}};
  EXPECT_FALSE(storm_cells_window_view(r.app, r.app, r.app, r.app, 0)->popover->following) << "another cell";
  // A cell with no place on the map shuts its popover; one without a history shows none.
  r.app.ui->storm_cells_window->card = storm_windows_cell("N1", std::nan(""), 28);
  view = storm_cells_window_view(r.app, r.app, r.app, r.app, 0);
  EXPECT_FALSE(view->popover->placeable);
  EXPECT_TRUE(view->popover->history.empty());
}

TEST(StormWindowsPick, CentresTheActivePaneAndSelectsACopy) {
  StormWindowsRecord r;
  apply_storm_table_pick(r.app, r.app, r.app, "K3");
  ASSERT_TRUE(r.app.ui->storm_cells_window->card);
  EXPECT_EQ(r.app.ui->storm_cells_window->card->id, "K3");
  const auto at = mercator_fraction(-82.6, 28.3);
  EXPECT_DOUBLE_EQ(r.pane().center_x, at[0]);
  EXPECT_DOUBLE_EQ(r.pane().center_y, at[1]);
  EXPECT_EQ(r.pane().zoom, 8);
  EXPECT_EQ(r.pane().site, "KTBW");
  r.pane().zoom = 11;
  apply_storm_table_pick(r.app, r.app, r.app, "D6");
  EXPECT_EQ(r.pane().zoom, 11);
  EXPECT_EQ(r.app.ui->storm_cells_window->card->id, "D6");
  // The copy keeps its values while the list is replaced.
  r.app.feeds.cells.cells[0].max_dbz = 20;
  EXPECT_EQ(r.app.ui->storm_cells_window->card->max_dbz, 50);
  // A cell whose position is not a number is not pickable: the camera stays.
  r.app.feeds.cells.cells.push_back(storm_windows_cell("N1", std::nan(""), 28));
  const double x = r.pane().center_x;
  apply_storm_table_pick(r.app, r.app, r.app, "N1");
  EXPECT_EQ(r.app.ui->storm_cells_window->card->id, "D6");
  EXPECT_EQ(r.pane().center_x, x);
  EXPECT_TRUE(std::isfinite(r.pane().center_y));
  r.archived();
  apply_storm_table_pick(r.app, r.app, r.app, "K3");
  EXPECT_EQ(r.app.ui->storm_cells_window->card->id, "D6") << "a pick does nothing on an archived scan";
}

// A picked row's cell lands where neither the 720-point table nor the
// cell's popover covers it (its ring and identifier), inside the active
// pane, the popover beside it and clear of the table; only on a window too
// narrow for the popover and the cell beside the table the popover covers
// the table's end.
TEST(StormWindowsPick, TheCellLandsClearOfTheTableAndItsPopover) {
  struct Case {
    const char* what;
    PaneRect pane, work;
    float table_right, row_y;
    bool popover_on_table;
  };
  const Case cases[] = {
      {"1280 x 800, one pane", {0, 0, 1280, 800}, {10, 58, 1206, 704}, 730, 300, false},
      {"1920 x 1080, one pane", {0, 0, 1920, 1080}, {10, 58, 1846, 984}, 730, 300, false},
      {"1280 x 800, the right pane of two", {641, 0, 1280, 800}, {10, 58, 1206, 704}, 730, 650, false},
      {"1920 x 1080, the lower right of four", {961, 541, 1920, 1080}, {10, 58, 1846, 984}, 730, 120, false},
      {"1024 x 700, one pane", {0, 0, 1024, 700}, {10, 58, 950, 604}, 730, 300, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto p = storm_pick_placement(c.pane, c.work, c.table_right, c.row_y);
    EXPECT_GT(p.cell.x, c.table_right + 10) << "under the table";
    EXPECT_TRUE(c.pane.contains(p.cell.x, p.cell.y));
    const PaneRect popover{p.popover[0], p.popover[1], p.popover[0] + kStormCellPopoverWidth,
                           p.popover[1] + kStormCellPopoverHeight};
    const PaneRect cell = storm_cell_footprint(p.cell);
    EXPECT_FALSE(popover.min_x < cell.max_x && cell.min_x < popover.max_x && popover.min_y < cell.max_y &&
                 cell.min_y < popover.max_y)
        << "over the cell";
    EXPECT_GE(popover.min_x, c.work.min_x);
    EXPECT_LE(popover.max_x, c.work.max_x);
    EXPECT_GE(popover.min_y, c.work.min_y);
    EXPECT_LE(popover.max_y, c.work.max_y);
    EXPECT_EQ(popover.max_x <= c.table_right, c.popover_on_table);
    EXPECT_EQ(popover.min_x >= c.table_right, !c.popover_on_table) << "over the table";
  }
  // A pane the table covers whole (the upper left of four): its middle.
  const auto under = storm_pick_placement({0, 0, 639, 399}, {10, 58, 1206, 704}, 730, 300);
  EXPECT_FLOAT_EQ(under.cell.x, 319.5f);
  EXPECT_FLOAT_EQ(under.cell.y, 199.5f);
}

TEST(StormWindowsPick, FliesTheCellToThePlacementAndOpensThePopoverThere) {
  StormWindowsRecord r;
  r.app.ui->popovers.entries.push_back({"cell", 500, 300, 0});  // the popover of another cell
  r.app.ui->popovers.entries.push_back({"forecast", 10, 10, 0});
  const PaneRect pane{0, 0, 1280, 800};
  const auto placement = storm_pick_placement(pane, {10, 58, 1206, 704}, 730, 300);
  r.pane().zoom = 9.5;
  apply_storm_table_pick(r.app, r.app, r.app, "K3", placement);
  const ScreenPoint at = project_to_screen(r.pane(), pane, -82.6, 28.3);
  EXPECT_NEAR(at.x, placement.cell.x, 0.01);
  EXPECT_NEAR(at.y, placement.cell.y, 0.01);
  EXPECT_EQ(r.pane().zoom, 9.5);
  EXPECT_EQ(r.app.ui->storm_cells_window->popover_at, placement.popover);
  ASSERT_EQ(r.app.ui->popovers.entries.size(), 1u) << "the open cell popover opens again at the new place";
  EXPECT_EQ(r.app.ui->popovers.entries[0].key, "forecast");
  // Without a placement (a pick from elsewhere) the cell is the pane's middle.
  apply_storm_table_pick(r.app, r.app, r.app, "D6");
  EXPECT_DOUBLE_EQ(r.pane().center_x, mercator_fraction(-82.0, 27.9)[0]);
  EXPECT_FALSE(r.app.ui->storm_cells_window->popover_at);
}

// The mesocyclone product names no storm: each of its rows reads "MDA", and
// each must still open, fly to and follow its own cell, and say where it is.
TEST(StormWindowsPick, MesocyclonesWithoutIdentifiersOpenAndFollowTheirOwnCells) {
  GUSTLINE_REQUIRE_DATA(dir, "level3");
  const auto p = level3_test::parse(level3_test::slurp(dir / "LOT_NMD_2021_06_21_04_22_17"));
  TestRecord app({.panes = {"KLOT"}});
  const Instant t0 = Instant{} + 1000h;
  app.feeds.cells.cells_site = "KLOT";
  app.feeds.cells.cells = dezova::level3::build_storm_cells(nullptr, nullptr, nullptr, &p);
  const auto& cells = app.feeds.cells.cells;
  ASSERT_EQ(cells.size(), 25u);
  const StormSeverityView view = storm_cells_severity_step(app, app);
  const auto rows = storm_table_row_order(view.cells, view.severities, StormCellSortColumn{}, true);
  const StormTableInput in{view.cells, view.severities, rows, &app.feeds.cells.history, &view.near_zdr};
  std::set<std::string> keys;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    SCOPED_TRACE(row);
    const StormCellRowView v = storm_cell_row_view(in, row);
    EXPECT_NE(v.pos, "—");
    keys.insert(v.key);
    apply_storm_table_pick(app, app, app, v.key);
    ASSERT_TRUE(app.ui->storm_cells_window->card);
    EXPECT_EQ(app.ui->storm_cells_window->card->lon, cells[v.index].lon);
    EXPECT_EQ(app.ui->storm_cells_window->card->lat, cells[v.index].lat);
    EXPECT_DOUBLE_EQ(app.panes[0].center_x, mercator_fraction(cells[v.index].lon, cells[v.index].lat)[0]);
  }
  EXPECT_EQ(keys.size(), cells.size());

  // Follow one, then another: the second replaces the first, it does not
  // read as the same cell and stop the follow.
  const StormCellPopoverOutcome follow{.follow_clicked = true};
  app.ui->storm_cells_window->card = cells[2];
  apply_storm_cell_popover(app, app, app, follow, t0);
  app.ui->storm_cells_window->card = cells[5];
  apply_storm_cell_popover(app, app, app, follow, t0);
  ASSERT_TRUE(app.feeds.cells.tracked);
  EXPECT_EQ(app.feeds.cells.tracked->cell.lon, cells[5].lon);
  // The next volume's list finds the followed cell where it is, not the first "MDA".
  apply_storm_cells(app.feeds.cells, "KLOT", cells, t0 + 5min);
  ASSERT_TRUE(app.feeds.cells.tracked);
  EXPECT_EQ(app.feeds.cells.tracked->cell.lon, cells[5].lon);
  EXPECT_EQ(app.feeds.cells.tracked->cell.lat, cells[5].lat);
}

TEST(StormWindowsPopover, FollowTogglesAndReplacesAndCloses) {
  StormWindowsRecord r;
  const StormCellPopoverOutcome follow{.follow_clicked = true};
  r.app.ui->storm_cells_window->card = r.app.feeds.cells.cells[1];
  r.app.ui->storm_follow->transient_hint = std::pair{std::string("Lost K9"), r.t0};
  r.app.ui->storm_cells_window->popover_at = std::array<float, 2>{400, 80};
  EXPECT_FALSE(apply_storm_cell_popover(r.app, r.app, r.app, follow, r.t0));
  EXPECT_FALSE(r.app.ui->storm_cells_window->popover_at) << "the place the pick asked for was taken";
  ASSERT_TRUE(r.app.feeds.cells.tracked);
  EXPECT_EQ(r.app.feeds.cells.tracked->cell.id, "K3");
  EXPECT_EQ(r.app.feeds.cells.tracked->site, "KTBW");
  EXPECT_FALSE(r.app.ui->storm_follow->transient_hint);
  apply_storm_cell_popover(r.app, r.app, r.app, follow, r.t0);
  EXPECT_FALSE(r.app.feeds.cells.tracked) << "a second toggle stops following";
  apply_storm_cell_popover(r.app, r.app, r.app, follow, r.t0);
  r.app.ui->storm_cells_window->card = r.app.feeds.cells.cells[0];
  apply_storm_cell_popover(r.app, r.app, r.app, follow, r.t0);
  EXPECT_EQ(r.app.feeds.cells.tracked->cell.id, "D6") << "another cell replaces the followed one";
  // With no storm-cell site nothing happens and the hint stays.
  r.app.feeds.cells.tracked.reset();
  r.app.feeds.cells.cells_site.reset();
  r.app.ui->storm_follow->transient_hint = std::pair{std::string("hint"), r.t0};
  apply_storm_cell_popover(r.app, r.app, r.app, follow, r.t0);
  EXPECT_FALSE(r.app.feeds.cells.tracked);
  EXPECT_TRUE(r.app.ui->storm_follow->transient_hint);
  // "See in 3D" and the close: the crop goes round the cell, the 3D view is asked for.
  EXPECT_TRUE(apply_storm_cell_popover(r.app, r.app, r.app, {.open = false, .volume_clicked = true}, r.t0));
  EXPECT_FALSE(r.app.ui->storm_cells_window->card);
  EXPECT_EQ(r.app.ui->radar_tools->volume3d.camera.crop, storm_crop_box(r.app.feeds.cells.cells[0], "KTBW"));
  EXPECT_NE(r.app.ui->radar_tools->volume3d.camera.crop, (std::array<float, 6>{0, 1, 0, 1, 0, 1}));
  EXPECT_FALSE(apply_storm_cell_popover(r.app, r.app, r.app, {.volume_clicked = true}, r.t0))
      << "no cell, no 3D";
}

// The popover's answer is applied before the table's pick: a pick in the
// frame the old cell's popover closed still selects the new cell and keeps
// the place its popover opens at.
TEST(StormWindowsPopover, ThePickOfTheFrameOutlivesTheOldPopoversClose) {
  StormWindowsRecord r;
  r.app.ui->storm_cells_window->card = r.app.feeds.cells.cells[0];
  const auto placement = storm_pick_placement({0, 0, 1280, 800}, {10, 58, 1206, 704}, 730, 300);
  StormCellsOutcome out;
  out.picked_key = "K3";
  out.placement = placement;
  out.popover = StormCellPopoverOutcome{.open = false};
  EXPECT_FALSE(apply_storm_cells_outcome(r.app, r.app, r.app, r.app, out, r.t0));
  ASSERT_TRUE(r.app.ui->storm_cells_window->card);
  EXPECT_EQ(r.app.ui->storm_cells_window->card->id, "K3");
  EXPECT_EQ(r.app.ui->storm_cells_window->popover_at, placement.popover);
}

TEST(StormWindowsPopover, TheThreeDCropBox) {
  const auto* ktbw = dezova::find_radar_site("KTBW");
  ASSERT_TRUE(ktbw);
  const double km_per_deg = 111.0 * std::cos(ktbw->lat * 3.14159265358979 / 180);
  const auto east = storm_crop_box(storm_windows_cell("E", ktbw->lon + 200 / km_per_deg, ktbw->lat), "KTBW");
  EXPECT_FLOAT_EQ(east[0], 0.8f);
  EXPECT_FLOAT_EQ(east[1], 1.0f);
  const auto on = storm_crop_box(storm_windows_cell("O", ktbw->lon, ktbw->lat), "KTBW");
  EXPECT_NEAR(on[0], 0.4f, 1e-6);
  EXPECT_NEAR(on[1], 0.6f, 1e-6);
  EXPECT_NEAR(on[2], 0.4f, 1e-6);
  EXPECT_EQ(on[4], 0);
  EXPECT_EQ(on[5], 1);
  const std::array<float, 6> whole{0, 1, 0, 1, 0, 1};
  EXPECT_EQ(storm_crop_box(storm_windows_cell("O", ktbw->lon, ktbw->lat), std::nullopt), whole);
  EXPECT_EQ(storm_crop_box(storm_windows_cell("O", ktbw->lon, ktbw->lat), "XXXX"), whole);
  EXPECT_EQ(storm_crop_box(storm_windows_cell("N", std::nan(""), ktbw->lat), "KTBW"), whole);
  EXPECT_EQ(scale_pm150_pair(std::numeric_limits<double>::infinity()), (std::array<float, 2>{0, 1}));
  EXPECT_EQ(scale_pm150_pair(-400), (std::array<float, 2>{0, 0.2f}));
}

TEST(StormWindowsChase, EscapeHeadingClosestPassAndSentence) {
  // On the track line the way out is to the right of the motion.
  EXPECT_DOUBLE_EQ(escape_heading_deg(90, 90), 180);
  EXPECT_DOUBLE_EQ(escape_heading_deg(80, 90), 0);
  EXPECT_DOUBLE_EQ(escape_heading_deg(300, 20), 290);  // -80 after reduction: left of the track
  EXPECT_DOUBLE_EQ(escape_heading_deg(270, 90), 180);  // exactly behind: 180, the right side
  EXPECT_NEAR(bearing_to_deg(-82.0, 28.0, -82.0, 29.0), 0, 1e-9);
  EXPECT_NEAR(bearing_to_deg(-82.0, 28.0, -83.0, 28.0), 270, 0.5);
  EXPECT_EQ(format_chase_position_sentence("Cell K3", 40, 20, true, 70),
            "Cell K3 is 12 miles to your northeast, moving east northeast.");
  EXPECT_EQ(format_chase_position_sentence("C4", 355, 1, false, 0), "C4 is 1 miles to your north.");
  EXPECT_EQ(format_chase_position_sentence("C4", std::nanf(""), std::nan(""), false, 0),
            "C4 is 0 miles to your north.");
}

struct StormWindowsChaseRecord : StormWindowsRecord {
  StormWindowsChaseRecord() {
    app.chase_mode = true;
    app.settings.speak_position = true;
    // The user 20 km east of K3 and a little south, to the right of its
    // track east at 40 kt: it passes within 5 miles soon.
    auto& k3 = app.feeds.cells.cells[1];
    k3.movement_deg = 90, k3.movement_kt = 40;
    const auto at = destination_point(k3.lon, k3.lat, 95, 20);
    app.gps_fix = GpsPosition{at[0], at[1]};
  }
};

// One frame's chase step, what it speaks applied as the frame applies it.
ChaseHudStep storm_windows_chase_frame(App& app, Instant now, ImU32 accent = 0) {
  ChaseHudStep step = chase_hud_step(app, app, app, app, now, accent);
  apply_storm_follow_outcome(app, app, app, {.sentence = step.sentence, .spoken = step.spoken});
  return step;
}

TEST(StormWindowsChase, TheNearestCellItsDangerAndTheSpokenMiles) {
  StormWindowsChaseRecord r;
  std::vector<std::string> said;
  r.app.feeds.outputs.speak = [&](const Settings&, const std::string& text) { said.push_back(text); };
  auto step = storm_windows_chase_frame(r.app, r.t0, IM_COL32(1, 2, 3, 255));
  ASSERT_TRUE(step.hud);
  EXPECT_EQ(step.hud->cell_id, "K3");
  EXPECT_NEAR(step.hud->distance_km, 20, 0.01);
  EXPECT_TRUE(step.hud->danger);
  EXPECT_EQ(step.hud->closest_minutes, 16);  // 40 kt is 1.23 km a minute
  EXPECT_NEAR(step.hud->escape_deg, 180, 1e-9) << "right of the track: away to the right";
  EXPECT_EQ(step.sentence, "Cell K3 is 12 miles to your west, moving east.");
  EXPECT_EQ(said, std::vector<std::string>{*step.sentence}) << "the apply speaks it";
  // The next frames: the same miles say nothing; a new count waits for 60 s.
  EXPECT_FALSE(storm_windows_chase_frame(r.app, r.t0 + 1s).sentence);
  auto& k3 = r.app.feeds.cells.cells[1];
  const auto closer = destination_point(r.app.gps_fix->longitude, r.app.gps_fix->latitude, 275, 0.5);
  k3.lon = closer[0], k3.lat = closer[1];  // 0.5 km: 0 miles now
  EXPECT_FALSE(storm_windows_chase_frame(r.app, r.t0 + 59s).sentence);
  EXPECT_TRUE(storm_windows_chase_frame(r.app, r.t0 + 60s).sentence);
  EXPECT_EQ(r.app.ui->storm_follow->chase_spoken_at->second, 0);
  // Muted, nothing is spoken; the card still shows.
  r.app.settings.mute_alerts = true;
  r.app.ui->storm_follow->chase_spoken_at.reset();
  step = storm_windows_chase_frame(r.app, r.t0 + 200s);
  EXPECT_TRUE(step.hud);
  EXPECT_FALSE(step.sentence);
  // A slow cell: the pass is now, at the current distance.
  k3.movement_kt = 0.5f;
  step = storm_windows_chase_frame(r.app, r.t0);
  EXPECT_EQ(step.hud->closest_minutes, 0);
  EXPECT_NEAR(step.hud->closest_km, step.hud->distance_km, 1e-9);
  EXPECT_TRUE(step.hud->danger) << "a slow cell within 5 miles is a danger at minute 0";
  // No cell within 300 km and none followed: no card.
  r.app.gps_fix = GpsPosition{-100, 40};
  EXPECT_FALSE(storm_windows_chase_frame(r.app, r.t0).hud);
  r.app.feeds.cells.tracked = TrackedCell{"KTBW", k3, r.t0};
  EXPECT_TRUE(storm_windows_chase_frame(r.app, r.t0).hud) << "a followed cell is shown at any distance";
  r.app.chase_mode = false;
  EXPECT_FALSE(storm_windows_chase_frame(r.app, r.t0).hud);
}

TEST(StormWindowsChase, ACellComingCloserForTwoHoursPassesAtMinute120) {
  StormWindowsChaseRecord r;
  auto& k3 = r.app.feeds.cells.cells[1];
  k3.movement_kt = 10;
  const auto far = destination_point(k3.lon, k3.lat, 90, 250);
  r.app.gps_fix = GpsPosition{far[0], far[1]};
  r.app.feeds.cells.tracked = TrackedCell{"KTBW", k3, r.t0};
  const auto step = chase_hud_step(r.app, r.app, r.app, r.app, r.t0, 0);
  ASSERT_TRUE(step.hud);
  EXPECT_EQ(step.hud->closest_minutes, 120);
  EXPECT_FALSE(step.hud->danger);
}

TEST(StormWindowsFrame, ARowFliesThereOpensThePopoverAndFollowShowsTheBadge) {
  StormWindowsRecord r;
  const test_support::UiMotionOff still;  // no slide: the rows stand still for the clicks
  r.app.ui->storm_cells_window->open = true;
  r.app.ui->storm_cells_window->sort_descending = true;
  r.app.ui->storm_cells_window->sort_initialised = true;
  Instant now = r.t0;
  test_support::UiHarness ui{1280, 900};
  const auto draw = [&] {
    const auto cells = storm_cells_row(r.app, IM_COL32(90, 160, 255, 255));
    const auto follow = storm_follow_row(r.app, now, IM_COL32(90, 160, 255, 255));
    if (cells) apply_storm_cells_outcome(r.app, r.app, r.app, r.app, *cells, now);
    apply_storm_follow_outcome(r.app, r.app, r.app, follow);
  };
  ui.frame(draw);
  ui.frame(draw);
  ASSERT_TRUE(ui.find("Storm attributes", "row K3"));
  ASSERT_TRUE(ui.click("row K3", draw));
  ASSERT_TRUE(r.app.ui->storm_cells_window->card);
  EXPECT_EQ(r.pane().zoom, 8);
  // The cell lands right of the 720-point table, not at the middle under it,
  // and its popover opens beside the cell, clear of the table.
  const ScreenPoint at = project_to_screen(r.pane(), {0, 0, 1280, 900}, -82.6, 28.3);
  EXPECT_GT(at.x, 740);
  EXPECT_LT(at.x, 1280);
  ui.frame(draw);
  const auto card = ui.find("Storm K3 Attributes");
  ASSERT_TRUE(card);
  const auto meet = [](const UiItem& a, const PaneRect& b) {
    return a.min_x < b.max_x && b.min_x < a.max_x && a.min_y < b.max_y && b.min_y < a.max_y;
  };
  EXPECT_GE(card->min_x, 730) << "over the table";
  EXPECT_FALSE(meet(*card, storm_cell_footprint(at))) << "over the cell";
  ASSERT_TRUE(ui.find("Storm K3 Attributes", "⌖ Follow"));
  ASSERT_TRUE(ui.click("⌖ Follow", draw));
  ASSERT_TRUE(r.app.feeds.cells.tracked);
  ui.frame(draw);
  ui.frame(draw);
  ASSERT_TRUE(ui.find("follow_badge", "⌖ Following K3  ✕"));
  // The badge keeps off the card and its border.
  const auto badge = ui.find("follow_badge");
  const auto open_card = ui.find("Storm K3 Attributes");
  ASSERT_TRUE(badge && open_card);
  EXPECT_FALSE(meet(*badge, {open_card->min_x - 4, open_card->min_y - 4, open_card->max_x + 4, open_card->max_y + 4}))
      << "the badge on the card's border";
  ASSERT_TRUE(ui.click("⌖ Following K3  ✕", draw));
  EXPECT_FALSE(r.app.feeds.cells.tracked);
  // A hint shows for 5 s, gone at the first frame at or after.
  r.app.ui->storm_follow->transient_hint = std::pair{std::string("Lost track of K3"), now};
  now += 4900ms;
  ui.frame(draw);
  EXPECT_TRUE(ui.find("follow_badge", "Lost track of K3"));
  now += 100ms;
  ui.frame(draw);
  EXPECT_FALSE(r.app.ui->storm_follow->transient_hint);
  EXPECT_FALSE(ui.find("follow_badge", "Lost track of K3"));
}

// A cell picked on the map opens its card beside it: never over its ring
// and identifier, inside the work area, and clear of the storm table while
// the table shows, wherever on the screen the cell was clicked.
TEST(StormWindowsFrame, AMapPickOpensTheCardBesideTheCellClearOfTheTable) {
  const test_support::UiMotionOff still;
  struct Case {
    const char* what;
    ScreenPoint click;
    bool table;
  };
  const Case cases[] = {
      {"the middle", {600, 400}, false},
      {"near the right edge", {1150, 400}, false},
      {"near the bottom right", {1120, 680}, false},
      {"near the top left", {60, 80}, false},
      {"right of the table, high", {1100, 200}, true},
      {"right of the table, low", {1000, 640}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StormWindowsRecord r;
    r.app.ui->storm_cells_window->open = c.table;
    r.app.ui->storm_cells_window->sort_initialised = true;
    test_support::UiHarness ui{1280, 800};
    const auto draw = [&] {
      if (const auto cells = storm_cells_row(r.app, IM_COL32(90, 160, 255, 255)))
        apply_storm_cells_outcome(r.app, r.app, r.app, r.app, *cells, r.t0);
    };
    ui.frame(draw);
    apply_interrogate_pick(r.app, interrogate_pick::CellCard{1}, c.click);
    ui.frame(draw);
    ui.frame(draw);
    const auto card = ui.find("Storm K3 Attributes");
    ASSERT_TRUE(card);
    const auto meets = [&](const PaneRect& b) {
      return card->min_x < b.max_x && b.min_x < card->max_x && card->min_y < b.max_y && b.min_y < card->max_y;
    };
    EXPECT_FALSE(meets(storm_cell_footprint(c.click))) << "over the cell: " << card->min_x << "," << card->min_y;
    const UiRect work = popover_work_area({0, 0, 1280, 800});
    EXPECT_GE(card->min_x, work.min_x);
    EXPECT_GE(card->min_y, work.min_y);
    EXPECT_LE(card->max_x, work.max_x);
    EXPECT_LE(card->max_y, work.max_y);
    if (c.table) {
      const auto table = ui.find("Storm attributes");
      ASSERT_TRUE(table);
      EXPECT_FALSE(meets({table->min_x, table->min_y, table->max_x, table->max_y})) << "over the table";
    }
  }
}

// The Tampa Bay cells of 2021-04-19 19:02 in the 720-point drawer, the two
// most severe wearing every tag (a ZDR column beside the first): each tag
// shows whole inside its cell and the table's window, where the stretched
// last column used to keep the few points the fixed ones left it.
TEST(StormWindowsFrame, TheTampaBayCellsShowTheirTagsWhole) {
  GUSTLINE_REQUIRE_DATA(dir, "level3");
  const auto nst = level3_test::parse(level3_test::slurp(dir / "TBW_NST_2021_04_19_19_02"));
  const auto nss = level3_test::parse(level3_test::slurp(dir / "TBW_NSS_2021_04_19_19_02"));
  const auto nhi = level3_test::parse(level3_test::slurp(dir / "TBW_NHI_2021_04_19_19_02"));
  TestRecord app({.panes = {"KTBW"}});
  app.feeds.cells.cells_site = "KTBW";
  app.feeds.cells.cells = dezova::level3::build_storm_cells(&nst, &nss, &nhi, nullptr);
  auto& cells = app.feeds.cells.cells;
  ASSERT_GE(cells.size(), 10u);
  const auto first = storm_table_row_order(cells, storm_cell_severities(app, app, cells),
                                           StormCellSortColumn::Severity, true);
  StormCell& top = cells[first[0]];
  StormCell& second = cells[first[1]];
  top.tvs = "TVS";
  top.meso = second.meso = "MESO";
  app.radar_overlays = std::make_shared<RadarOverlayState>();
  app.radar_overlays->detections.zdr = {DetectionKey{}, ZdrResult{{dezova::ZdrColumnDetection{top.lat, top.lon}}, {}}};
  overlay_on(app.overlays, OverlayKind::ZdrColumns) = true;
  const std::string top_key = storm_cell_key(top), second_key = storm_cell_key(second);

  const test_support::UiMotionOff still;
  app.ui->storm_cells_window->open = true;
  app.ui->storm_cells_window->sort_descending = true;
  app.ui->storm_cells_window->sort_initialised = true;
  test_support::UiHarness ui{1280, 900};
  const auto draw = [&] { (void)storm_cells_row(app, IM_COL32(90, 160, 255, 255)); };
  ui.frame(draw);
  ui.frame(draw);
  std::optional<test_support::DrawnWindow> table;
  for (const auto& w : ui.drawn_windows())
    if (w.name == kStormTableTitle) table = w;
  ASSERT_TRUE(table);
  const std::vector<std::pair<std::string, std::vector<std::string>>> tagged{
      {top_key, {"TVS", "Z▲", "MESO"}}, {second_key, {"MESO"}}};
  for (const auto& [key, tags] : tagged) {
    const auto cell = ui.find("flags cell " + key);
    ASSERT_TRUE(cell) << key;
    for (const auto& tag : tags) {
      SCOPED_TRACE(key + " " + tag);
      const auto item = ui.find("tag " + key + " " + tag);
      ASSERT_TRUE(item);
      EXPECT_GT(item->max_x - item->min_x, 8);
      EXPECT_GE(item->min_x, cell->min_x);
      EXPECT_LE(item->max_x, cell->max_x) << "the tag is cut at the cell's edge";
      EXPECT_LE(item->max_x, table->max_x) << "the tag is cut at the table's edge";
    }
  }
}

// Each storm unit's click is seen by its Apply row alone: whole frames are
// walked row by row, and what the click writes is read at the frame's
// start, just before the unit's Apply row and at its end.
TEST(StormWindowsFrame, EachUnitsDrawLeavesTheRecordAndItsApplyRowWritesIt) {
  const test_support::LoopbackOnly loopback;
  const test_support::TempHome home;
  const test_support::UiMotionOff still;
  test_support::UiHarness ui{1280, 900};
  // No runtime: the feeds' fetches never start, so no failure toast stands over the badge;
  // nor does one of an earlier test's tasks, whose failures wait in the process's queue.
  (void)take_task_errors();
  TestRecord app({.panes = {std::optional<std::string>{}}, .settled_settings = true});
  app.feeds.cells.cells_site = "KTBW";
  app.feeds.cells.cells = {storm_windows_cell("D6", -82.0, 27.9), storm_windows_cell("K3", -82.6, 28.3)};
  app.ui->storm_cells_window->open = true;
  app.ui->storm_cells_window->sort_descending = true;
  app.ui->storm_cells_window->sort_initialised = true;
  const FrameInput in = focused_frame_at(Instant{} + 100h);
  const auto id_or_none = [](const std::optional<StormCell>& c) { return c ? c->id : std::string("none"); };
  const auto card = [&] { return id_or_none(app.ui->storm_cells_window->card); };
  const auto followed = [&] {
    return id_or_none(app.feeds.cells.tracked ? std::optional(app.feeds.cells.tracked->cell) : std::nullopt);
  };
  struct Case {
    const char* what;
    const char* window;  // where the button is
    const char* button;
    std::string_view apply_row;
    std::function<std::string()> read;
  };
  // In turn: the row selects K3 and opens its popover, whose Follow comes
  // next; the badge the follow showed stops it; last the popover's "See in 3D".
  const Case cases[] = {
      {"the table's row", "Storm attributes", "row K3", "storm cells outcome", card},
      {"the popover's Follow", "Storm K3 Attributes", "⌖ Follow", "storm cells outcome", followed},
      {"the badge's stop", "follow_badge", "⌖ Following K3  ✕", "storm follow outcome", followed},
      {"the popover's 3D", "Storm K3 Attributes", "▦ See in 3D", "storm cells outcome",
       [&] { return std::string(app.ui->radar_tools->volume3d.open ? "open" : "shut"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 3; ++i) ui.frame([&] { update_frame(app, in); });
    const auto button = ui.find(c.window, c.button);
    ASSERT_TRUE(button);
    const std::string before = c.read();
    test_support::PhaseWalk walk(app, c.apply_row, c.read);
    ASSERT_TRUE(ui.click(*button, [&] { walk.frame(in); }));
    EXPECT_NE(c.read(), before) << "the click wrote nothing";
    walk.expect_only_the_row_wrote();
  }
}

// Cells of rising severity wear the ramp's colours on the map, up to its red
// for a strong cell; a cell from a detection alone keeps its category colour.
TEST(StormWindowsRings, EachCellWearsTheColourOfItsSeverity) {
  const auto cell = [](std::string id, std::optional<float> dbz, std::optional<float> hail,
                       std::optional<std::int32_t> posh, bool tvs) {
    StormCell c = storm_windows_cell(std::move(id), -82.4, 27.7);
    c.max_dbz = dbz, c.hail_in = hail, c.posh = posh;
    if (tvs) c.tvs = "TVS";
    return c;
  };
  struct Case {
    StormCell cell;
    std::uint8_t severity;
  };
  const std::vector<Case> cases{
      {cell("A1", 45, std::nullopt, std::nullopt, false), 8},
      {cell("B2", 55, std::nullopt, std::nullopt, false), 25},
      {cell("C3", 60, 1.75f, 60, false), 56},
      {cell("D4", 70, 3.0f, 100, true), 100},
  };
  const TestRecord app;
  std::vector<StormCell> cells;
  for (const auto& c : cases) cells.push_back(c.cell);
  const auto severities = storm_cell_severities(app, app, cells);
  ASSERT_EQ(severities.size(), cases.size());
  const auto colours = storm_ring_colours(cells, severities);
  ASSERT_EQ(colours.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].cell.id);
    EXPECT_EQ(severities[i], cases[i].severity);
    const StormCellRgb rgb = storm_severity_colour(cases[i].severity);
    EXPECT_EQ(colours[i], (ShapeColour{rgb[0], rgb[1], rgb[2], 255}));
    for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(colours[i] == colours[j]) << "same as " << cases[j].cell.id;
  }
  EXPECT_EQ(colours[0], (ShapeColour{91, 200, 60, 255})) << "a weak cell is green";
  EXPECT_EQ(colours[2].r, 255) << "a hail cell reaches the amber";
  EXPECT_EQ(colours[3], (ShapeColour{255, 40, 40, 255})) << "the strongest is red";

  cells[1].origin = dezova::kCellFromDetection;
  EXPECT_EQ(storm_ring_colours(cells, severities)[1], cell_category_colour(2));
  EXPECT_EQ(storm_ring_colours(cells, {})[0], (ShapeColour{60, 200, 60, 255})) << "no severity reads as 0";
}

// On the pane: a weak and a strong cell of the record get rings of two
// colours, each its severity's; before, every tracked ring was one yellow.
TEST(StormWindowsRings, TheMapRingsOfAWeakAndAStrongCellDiffer) {
  StormWindowsRecord r;
  r.pane().center_x = mercator_fraction(-82.3, 28.1)[0];
  r.pane().center_y = mercator_fraction(-82.3, 28.1)[1];
  r.pane().zoom = 8;
  const auto severities = storm_cell_severities(r.app, r.app, r.app.feeds.cells.cells);
  ASSERT_EQ(severities.size(), 2u);
  ASSERT_LT(severities[0], severities[1]);
  test_support::UiHarness ui{1280, 900};
  const PaneRect rect{0, 0, 1280, 900};
  std::vector<CircleShape> rings;
  ui.frame([&] {
    ImGui::Begin("map");
    const auto sections = radar_overlay_sections(r.app, 0, rect, BasemapKind{}, PaneInput{},
                                                 [](std::string_view t, float size) {
                                                   return ScreenPoint{0.6f * size * t.size(), size};
                                                 });
    ImGui::End();
    for (const auto& s : sections.under)
      if (const auto* c = std::get_if<CircleShape>(&s); c && c->radius == 6) rings.push_back(*c);
  });
  ASSERT_EQ(rings.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& c = r.app.feeds.cells.cells[i];
    const ScreenPoint at = project_to_screen(r.pane(), rect, c.lon, c.lat);
    const auto ring = std::find_if(rings.begin(), rings.end(), [&](const CircleShape& s) {
      return std::abs(s.x - at.x) < 0.5 && std::abs(s.y - at.y) < 0.5;
    });
    ASSERT_NE(ring, rings.end()) << c.id;
    const StormCellRgb rgb = storm_severity_colour(severities[i]);
    EXPECT_EQ(ring->colour, (ShapeColour{rgb[0], rgb[1], rgb[2], 255})) << c.id;
  }
  EXPECT_FALSE(rings[0].colour == rings[1].colour);
}

TEST(StormDigestText, InViewWarningsAffectedAreasAndReports) {
  const auto alert = [](std::string event, std::string area, double lon, double lat) {
    dezova::GeoFeature f;
    f.rings = {{{lon, lat}, {lon + 0.2, lat}, {lon + 0.2, lat + 0.2}}};
    f.alert = dezova::AlertInfo{};
    f.alert->event = std::move(event);
    f.alert->area = std::move(area);
    return f;
  };
  const ViewBounds view{-83, 27, -82, 28};
  dezova::StormReport hail, flood;
  hail.category = dezova::StormReportKind::Hail;
  flood.category = dezova::StormReportKind::Flood;
  std::vector<dezova::GeoFeature> alerts{alert("Tornado Warning", "A", -82.5, 27.5),
                                         alert("Tornado Warning", "B", -82.5, 27.5),
                                         alert("Severe Thunderstorm Warning", "B", -82.5, 27.5),
                                         alert("Tornado Warning", "Far", -90, 40)};
  const std::vector<dezova::StormReport> reports{hail, flood};
  EXPECT_EQ(storm_digest_text(alerts, view, reports),
            "Active in view: 1 Severe Thunderstorm Warning, 2 Tornado Warning. Affected: A; B. Today's storm "
            "reports: 0 tornado, 0 wind, 1 hail.");
  std::swap(alerts[0], alerts[1]);
  EXPECT_EQ(storm_digest_text(alerts, view, {}),
            "Active in view: 1 Severe Thunderstorm Warning, 2 Tornado Warning. Affected: B; A; B.");
  EXPECT_EQ(storm_digest_text({}, view, {}), "No active warnings or watches in view.");
  // A warnings feed that never answered or fails gives no all-clear.
  const FeedListNote failing{"Warnings: HTTP 503 · nothing received yet", true};
  EXPECT_EQ(storm_digest_text({}, view, {}, failing), "Warnings: HTTP 503 · nothing received yet.");
  EXPECT_EQ(storm_digest_text(alerts, view, {}, failing),
            "Active in view: 1 Severe Thunderstorm Warning, 2 Tornado Warning. Affected: B; A; B. Warnings: HTTP "
            "503 · nothing received yet.");
  EXPECT_EQ(storm_digest_text({}, view, std::vector{hail, hail, hail}),
            "No active warnings or watches in view. Today's storm reports: 0 tornado, 0 wind, 3 hail.");
  // Case-sensitive: "tornado" counts but names no area; a list entry twice counts twice; four areas at most.
  std::vector<dezova::GeoFeature> many{alert("Special tornado statement", "Z", -82.5, 27.5)};
  many.push_back(many.back());
  for (const char* a : {"C1", "C2", "C3", "C4", "C5", "C6"}) many.push_back(alert("Severe Weather Statement", a, -82.5, 27.5));
  // The touching edge counts; a ring of NaN points is in no view.
  many.push_back(alert("Flood Watch", "edge", -82, 28));
  many.push_back(alert("Flood Watch", "nan", std::nan(""), std::nan("")));
  EXPECT_EQ(storm_digest_text(many, view, {}),
            "Active in view: 1 Flood Watch, 6 Severe Weather Statement, 2 Special tornado statement. Affected: C1; "
            "C2; C3; C4.");
}

// The note under the digest sends the user to a settings page that exists,
// and that page holds the key field.
TEST(StormDigestText, TheKeyNoteNamesARealSettingsPage) {
  EXPECT_NE(std::ranges::find(kSettingsPageLabels, kStormDigestKeyPage), kSettingsPageLabels.end());
  EXPECT_NE(kStormDigestKeyNote.find(fmt::format("Settings ▸ {} ", kStormDigestKeyPage)), std::string_view::npos);
}

// An alert drawn as several polygons (a watch as one ring per county) is one
// alert: the digest counts identifiers, not polygons, in view or partly so.
TEST(StormDigestText, AlertsCountOnceWhateverTheirPolygons) {
  const auto alert = [](std::string id, std::string event, std::string area, double lon) {
    dezova::GeoFeature f;
    f.rings = {{{lon, 27.5}, {lon + 0.2, 27.5}, {lon + 0.2, 27.7}}};
    f.alert = dezova::AlertInfo{};
    f.alert->id = std::move(id);
    f.alert->event = std::move(event);
    f.alert->area = std::move(area);
    return f;
  };
  const ViewBounds view{-83, 27, -82, 28};
  const std::vector<dezova::GeoFeature> feed{
      alert("w1", "Tornado Watch", "Hillsborough", -82.9), alert("w1", "Tornado Watch", "Hillsborough", -82.7),
      alert("w1", "Tornado Watch", "Hillsborough", -82.5), alert("w1", "Tornado Watch", "Hillsborough", -90),
      alert("s1", "Severe Thunderstorm Warning", "Pasco", -82.5),
      alert("s1", "Severe Thunderstorm Warning", "Pasco", -82.4),
      alert("p1", "Special Weather Statement", "Polk", -82.5), alert("p1", "Special Weather Statement", "Polk", -82.3),
      alert("t2", "Tornado Watch", "Far", -95)};
  EXPECT_EQ(storm_digest_text(feed, view, {}),
            "Active in view: 1 Severe Thunderstorm Warning, 1 Special Weather Statement, 1 Tornado Watch. Affected: "
            "Hillsborough; Pasco.");
}

TEST(StormDigestTask, RequestBodyAndReplies) {
  const std::string body = digest_request_body("Facts here.");
  const auto v = base::json::parse_document(body);
  ASSERT_TRUE(v);
  EXPECT_TRUE(body.starts_with("{\"max_tokens\":400,\"messages\":[{\"content\":\"You are a calm,")) << body;
  EXPECT_TRUE(body.ends_with("Facts:\\n\\nFacts here.\",\"role\":\"user\"}],\"model\":\"claude-haiku-4-5\"}")) << body;
  const std::pair<std::string_view, DigestReply> cases[] = {
      {R"({"content":[{"type":"text","text":" A 40% chance. "},{"text":"more"}]})", " A 40% chance. "},
      {R"({"content":[]})", std::unexpected("unexpected API response shape")},
      {R"({"content":{}})", std::unexpected("unexpected API response shape")},
      {R"([1])", std::unexpected("unexpected API response shape")},
      {R"({"content":[{"text":5}]})", std::unexpected("unexpected API response shape")},
      {R"({"content":[7]})", std::unexpected("unexpected API response shape")},
  };
  for (const auto& [reply, want] : cases) EXPECT_EQ(digest_reply_text(reply), want) << reply;
  EXPECT_FALSE(digest_reply_text("{nope"));
}

// The Messages API on the loopback: each request answered by `answer`.
struct StormDigestService {
  test_support::FixtureServer server;
  std::shared_ptr<base::HttpClient> client;
  std::function<test_support::FixtureResponse(int)> answer;
  std::atomic<int> count{0};
  StormDigestService() {
    server.route("POST", "/v1/messages", [this](const test_support::FixtureRequest&) { return answer(count++); });
    base::HttpClientOptions o;
    o.rewrites.push_back({"https://api.anthropic.com", server.base_url()});
    client = std::make_shared<base::HttpClient>(o);
  }
  static test_support::FixtureResponse text(std::string t) {
    base::json::Value::Object part{{"text", base::json::Value(std::move(t))}, {"type", base::json::Value("text")}};
    base::json::Value::Object reply{{"content", base::json::Value(base::json::Value::Array{base::json::Value(part)})}};
    return {200, {{"Content-Type", "application/json"}}, base::json::Value(reply).dump()};
  }
};

TEST(StormDigestTask, StatusFailuresAndATimeOutAreOneFailedReply) {
  StormDigestService s;
  s.answer = [](int) { return test_support::FixtureResponse{401, {}, R"({"type":"error"})"}; };
  auto reply = base::make_channel<DigestReply>();
  enhance_storm_digest_task("facts", "key", *s.client, reply);
  auto got = reply->try_recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, DigestReply(std::unexpected("Anthropic API error 401 Unauthorized")));
  const auto seen = s.server.requests().at(0);
  EXPECT_EQ(seen.header("x-api-key"), "key");
  EXPECT_EQ(seen.header("anthropic-version"), "2023-06-01");
  EXPECT_EQ(seen.header("content-type"), "application/json");
  // A service that never answers: the time-out ends the task with a failure.
  s.answer = [](int) {
    test_support::FixtureResponse r{200, {{"Content-Type", "application/json"}}, "{"};
    r.stall = true;
    return r;
  };
  enhance_storm_digest_task("facts", "key", *s.client, reply, 300ms);
  got = reply->try_recv();
  ASSERT_TRUE(got);
  EXPECT_FALSE(*got);
  EXPECT_FALSE(reply->try_recv()) << "exactly one reply";
}

TEST(StormDigestFrame, GenerateTwiceOnlyTheSecondAnswerLands) {
  StormWindowsRecord r({.panes = {"KTBW"}, .runtime = RuntimeThreads{2, 2}});
  StormDigestService s;
  // The first answer comes after the second.
  s.answer = [&](int n) {
    if (n > 0) return StormDigestService::text("second: a 40% chance %s%n");
    auto late = StormDigestService::text("first answer");
    late.delay = 500ms;
    return late;
  };
  r.app.http_client = s.client;  // the service's own, through its rewrite
  r.app.settings.anthropic_key = "  sk-test  ";
  r.app.ui->digest->open = true;
  const test_support::UiMotionOff still;
  test_support::UiHarness ui{1000, 800};
  const auto draw = [&] {
    take_storm_digest_reply(r.app.ui->digest);
    if (const auto outcome = storm_digest_row(r.app)) apply_storm_digest_outcome(r.app, *outcome);
  };
  start_storm_digest(r.app);
  ui.frame(draw);
  const auto first_reply = r.app.ui->digest->reply;
  EXPECT_TRUE(r.app.ui->digest->busy);
  EXPECT_EQ(r.app.ui->digest->text, "No active warnings or watches in view.");
  ui.frame(draw);
  ASSERT_TRUE(ui.find("Storm Digest", "asking Claude…"));
  // Generate cannot be pressed while the rewrite runs.
  ASSERT_TRUE(ui.click("↻ Generate", draw));
  EXPECT_EQ(r.app.ui->digest->reply, first_reply);
  ASSERT_TRUE(test_support::wait_until([&] { return s.count >= 1; }, 30s));
  start_storm_digest(r.app);  // the palette's command while busy: a new rewrite
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        ui.frame(draw);
        return r.app.ui->digest->enhanced;
      },
      30s));
  EXPECT_EQ(r.app.ui->digest->text, "second: a 40% chance %s%n");
  EXPECT_FALSE(r.app.ui->digest->busy);
  EXPECT_EQ(s.server.requests().at(0).header("x-api-key"), "sk-test") << "the key goes trimmed";
  ASSERT_TRUE(test_support::wait_until([&] { return first_reply->size() == 1; }, 30s));
  ui.frame(draw);
  EXPECT_EQ(r.app.ui->digest->text, "second: a 40% chance %s%n") << "the orphaned answer is never taken";
  // Drawn as received, "%" and all.
  ASSERT_TRUE(ui.find("Storm Digest", "second: a 40% chance %s%n"));
  ASSERT_TRUE(ui.find("Storm Digest", "· enhanced by Claude"));
  r.app.runtime.reset();
}

TEST(StormDigestFrame, NoKeyIsTheBuiltInDigestAndAFailureKeepsIt) {
  StormWindowsRecord r;
  r.app.settings.anthropic_key = "   ";
  r.app.ui->digest->open = true;
  const test_support::UiMotionOff still;  // no slide: Generate stands still for the click
  test_support::UiHarness ui{1000, 800};
  const auto draw = [&] {
    take_storm_digest_reply(r.app.ui->digest);
    if (const auto outcome = storm_digest_row(r.app)) apply_storm_digest_outcome(r.app, *outcome);
  };
  ui.frame(draw);
  ui.frame(draw);
  ASSERT_TRUE(ui.find("Storm Digest", "Click Generate for a plain-language briefing of the in-view weather."));
  ASSERT_TRUE(ui.click("↻ Generate", draw));
  EXPECT_EQ(r.app.ui->digest->text, "No active warnings or watches in view.");
  EXPECT_FALSE(r.app.ui->digest->busy);
  EXPECT_FALSE(r.app.ui->digest->reply);
  // A failed rewrite: the built-in text stays, not enhanced, one warning logged.
  level3_test::LogCapture log;
  r.app.ui->digest->reply = base::make_channel<DigestReply>();
  r.app.ui->digest->busy = true;
  (void)r.app.ui->digest->reply->send(std::unexpected(std::string("Anthropic API error 500 Internal Server Error")));
  ui.frame(draw);
  EXPECT_FALSE(r.app.ui->digest->busy);
  EXPECT_FALSE(r.app.ui->digest->enhanced);
  EXPECT_EQ(r.app.ui->digest->text, "No active warnings or watches in view.");
  EXPECT_EQ(log.count({"digest enhancement failed: Anthropic API error 500"}), 1u);
  // A long text with format directives draws whole.
  r.app.ui->digest->text = std::string(5000, 'x') + " 100% %d";
  ui.frame(draw);
  EXPECT_TRUE(ui.find("Storm Digest", r.app.ui->digest->text));
}

// The pane's overlays as the frame draws them under the sweep, with the
// settings and switches of the record.
ShapeList storm_windows_under(StormWindowsRecord& r, BasemapKind basemap) {
  test_support::UiHarness ui{1280, 900};
  ShapeList under;
  ui.frame([&] {
    ImGui::Begin("map");
    under = radar_overlay_sections(r.app, 0, {0, 0, 1280, 900}, basemap, PaneInput{},
                                   [](std::string_view t, float size) {
                                     return ScreenPoint{0.6f * size * t.size(), size};
                                   })
                .under;
    ImGui::End();
  });
  return under;
}

// The arrival cones of moving cells come with their switch, and the tile
// source's attribution the user typed stands in the pane's corner.
TEST(StormWindowsRings, ArrivalConesFollowTheirSwitchAndACustomBasemapNamesItsSource) {
  StormWindowsRecord r;
  r.pane().center_x = mercator_fraction(-82.3, 28.1)[0];
  r.pane().center_y = mercator_fraction(-82.3, 28.1)[1];
  r.pane().zoom = 8;
  for (auto& c : r.app.feeds.cells.cells) c.movement_deg = 60.0, c.movement_kt = 25.0;
  overlay_on(r.app.overlays, OverlayKind::Cells) = true;
  const auto cones = [&] {
    std::size_t n = 0;
    for (const auto& s : storm_windows_under(r, BasemapKind{}))
      n += std::holds_alternative<ShapeMesh>(s) && std::get<ShapeMesh>(s).vertices.size() == 3;
    return n;
  };
  EXPECT_EQ(cones(), 0u) << "cones off";
  overlay_on(r.app.overlays, OverlayKind::ArrivalCones) = true;
  EXPECT_EQ(cones(), 2u) << "one cone per moving cell";

  r.app.settings.custom_tile_attribution = "© County GIS tiles";
  const auto texts = [&](BasemapKind basemap) {
    std::vector<std::string> out;
    for (const auto& s : storm_windows_under(r, basemap))
      if (const auto* t = std::get_if<TextShape>(&s)) out.push_back(t->text);
    return out;
  };
  EXPECT_TRUE(std::ranges::count(texts(BasemapKind::custom), "© County GIS tiles") == 1);
  EXPECT_TRUE(std::ranges::count(texts(BasemapKind::liberty), "© County GIS tiles") == 0)
      << "a built-in basemap names its own source";
}

}  // namespace
}  // namespace gustline
