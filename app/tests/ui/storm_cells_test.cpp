// The "Storm attributes" table: its sort (absent and NaN keys last in both
// directions, ties in list order), the CSV lines, the severity ramp, the row
// texts, and the body driven by label: the header arrows and a row click.

#include "app/ui/storm_cells/storm_cells_body.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <fmt/core.h>

#include "app/tests/ui_harness.hpp"
#include "app/ui/ui_context.hpp"

namespace gustline {
namespace {

StormCell cells_test_cell(std::string id) {
  StormCell c;
  c.id = c.storm_id = std::move(id);
  return c;
}

std::vector<std::string> cells_test_ids(const std::vector<StormCell>& cells, const std::vector<std::size_t>& rows) {
  std::vector<std::string> out;
  for (auto i : rows) out.push_back(cells[i].id);
  return out;
}

TEST(StormCellTable, SortsWithAbsentKeysLastInBothDirections) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<StormCell> cells{cells_test_cell("A9"), cells_test_cell("A10"), cells_test_cell("B1"),
                               cells_test_cell("Z0"), cells_test_cell("a1")};
  cells[0].max_dbz = 61;
  cells[2].max_dbz = 45;
  cells[3].max_dbz = nan;  // a damaged value sorts as absent, not as equal to all
  cells[4].max_dbz = 50;
  cells[0].hail_in = 0.5f;
  cells[1].hail_in = 2.0f;
  cells[0].range_nm = cells[1].range_nm = 30;  // equal keys keep list order
  cells[0].azimuth_deg = 10;
  cells[1].azimuth_deg = 300;
  const std::vector<std::uint8_t> sev{40, 72, 40, 5, 90};
  using C = StormCellSortColumn;
  struct Case {
    C column;
    bool descending;
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      {C::MaxDbz, true, {"A9", "a1", "B1", "A10", "Z0"}},
      {C::MaxDbz, false, {"B1", "a1", "A9", "A10", "Z0"}},
      {C::Hail, true, {"A10", "A9", "B1", "Z0", "a1"}},
      {C::Hail, false, {"A9", "A10", "B1", "Z0", "a1"}},
      {C::Id, false, {"A10", "A9", "B1", "Z0", "a1"}},
      {C::Id, true, {"a1", "Z0", "B1", "A9", "A10"}},
      {C::Severity, true, {"a1", "A10", "A9", "B1", "Z0"}},
      {C::Severity, false, {"Z0", "A9", "B1", "A10", "a1"}},
      {C::Range, true, {"A9", "A10", "B1", "Z0", "a1"}},
      {C::Range, false, {"A9", "A10", "B1", "Z0", "a1"}},
      {C::Poh, true, {"A9", "A10", "B1", "Z0", "a1"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cells_test_ids(cells, storm_table_row_order(cells, sev, c.column, c.descending)), c.ids)
        << int(c.column) << (c.descending ? " descending" : " ascending");
  // Every NaN cell is absent against every other: the order is a strict weak one.
  for (std::size_t a = 0; a < cells.size(); ++a)
    for (std::size_t b = 0; b < cells.size(); ++b)
      EXPECT_EQ(compare_storm_cells(cells, sev, C::MaxDbz, true, a, b),
                -compare_storm_cells(cells, sev, C::MaxDbz, true, b, a));
}

TEST(StormCellTable, CsvLinesFollowTheRowOrder) {
  StormCell k3 = cells_test_cell("K3");
  k3.azimuth_deg = 231.5f, k3.range_nm = 48, k3.movement_deg = 245, k3.movement_kt = 32, k3.max_dbz = 61;
  k3.top_kft = 42.5f, k3.vil = 55, k3.poh = 100, k3.posh = 80, k3.hail_in = 1.75f, k3.tvs = "TVS";
  StormCell b2 = cells_test_cell("B2");
  b2.max_dbz = 44;
  StormCell odd = cells_test_cell("X,1");
  odd.posh = -5, odd.vil = 40.0f, odd.top_kft = 0.1f;
  odd.max_dbz = std::numeric_limits<float>::quiet_NaN();
  const std::vector<StormCell> cells{k3, b2, odd};
  const std::string header =
      "severity,id,azimuth_deg,range_nm,movement_deg,movement_kt,max_dbz,top_kft,vil,poh,posh,hail_in,tvs,meso\n";
  EXPECT_EQ(header.size(), 104u);
  EXPECT_EQ(write_storm_cells_csv(cells, std::vector<std::uint8_t>{72, 15}, std::vector<std::size_t>{1, 0, 2}),
            header + "15,B2,,,,,44,,,,,,0,0\n72,K3,231.5,48,245,32,61,42.5,55,100,80,1.75,1,0\n"
                     "0,X,1,,,,,,0.1,40,,-5,,0,0\n");
  EXPECT_EQ(write_storm_cells_csv(cells, {}, {}), header);
}

TEST(StormCellTable, SeverityRamp) {
  const std::pair<std::uint8_t, StormCellRgb> cases[] = {
      {0, {60, 200, 60}},    {25, {157, 200, 60}}, {49, {251, 200, 60}},  {50, {255, 200, 60}},
      {51, {255, 196, 59}},  {75, {255, 120, 50}}, {100, {255, 40, 40}},
  };
  for (const auto& [sev, rgb] : cases) EXPECT_EQ(storm_severity_colour(sev), rgb) << int(sev);
}

TEST(StormCellTable, RowTexts) {
  StormCell a = cells_test_cell("A5");
  a.azimuth_deg = 245.2f, a.range_nm = 32.5f;  // a tie goes to the even neighbour
  a.movement_deg = 250;                        // no speed: no motion text
  a.hail_in = 0.96f, a.poh = 0, a.tvs = "TVS", a.meso = "MESO";
  StormCell b = cells_test_cell("B6");
  b.hail_in = 1.0f, b.max_dbz = 13.5f, b.movement_deg = 250, b.movement_kt = 35;
  b.top_kft = 35.4f;
  const std::vector<StormCell> cells{a, b};
  std::unordered_map<std::string, std::vector<CellSample>> history{
      {"A5", {{std::nullopt, 30.0f, std::nullopt}}},
      {"B6", {{1.0f, 20.0f, 50.0f}, {2.0f, std::nullopt, std::nullopt}, {3.0f, 25.0f, 55.0f}}}};
  const std::unordered_set<std::string> zdr{"A5"};
  const std::vector<std::size_t> rows{1, 0};
  const std::vector<std::uint8_t> sev{80};  // B6 lies past the list: 0, green
  StormTableInput in{cells, sev, rows, &history, &zdr};
  const auto r0 = storm_cell_row_view(in, 0);
  EXPECT_EQ(r0.id, "B6");
  EXPECT_EQ(r0.severity_text, "0");
  EXPECT_EQ(r0.severity_colour, (StormCellRgb{60, 200, 60}));
  EXPECT_EQ(r0.pos, "—");
  EXPECT_EQ(r0.moving, "250° 35kt");
  EXPECT_EQ(r0.top, "35kft");
  EXPECT_EQ(r0.dbz, "14");
  EXPECT_EQ(r0.hail, "1.0in") << "the size carries its unit, as the top does";
  EXPECT_TRUE(r0.hail_strong);
  EXPECT_EQ(r0.peak_series, (std::vector<float>{50, 55}));
  EXPECT_TRUE(r0.trend_popup);
  EXPECT_TRUE(r0.flags.empty());
  EXPECT_EQ(r0.svr, "—");
  const auto r1 = storm_cell_row_view(in, 1);
  EXPECT_EQ(r1.pos, "245° 32nm");
  EXPECT_EQ(r1.moving, "—");
  EXPECT_EQ(r1.top, "—") << "no unit after the dash";
  // Position, motion and top follow the Units setting.
  struct UnitCase {
    VelocityUnit units;
    const char* pos;     // 32.5 nm
    const char* moving;  // 35 kt
    const char* top;     // 35.4 kft
    const char* hail;    // 0.96 in
  };
  for (const UnitCase& u : {UnitCase{VelocityUnit::MetersPerSecond, "245° 60km", "250° 18m/s", "10.8km", "24mm"},
                            UnitCase{VelocityUnit::Mph, "245° 37mi", "250° 40mph", "35kft", "1.0in"}}) {
    StormTableInput other = in;
    other.units = u.units;
    EXPECT_EQ(storm_cell_row_view(other, 1).pos, u.pos);
    EXPECT_EQ(storm_cell_row_view(other, 0).moving, u.moving);
    EXPECT_EQ(storm_cell_row_view(other, 0).top, u.top) << static_cast<int>(u.units);
    EXPECT_EQ(storm_cell_row_view(other, 1).hail, u.hail) << static_cast<int>(u.units);
  }
  EXPECT_EQ(r1.hail, "1.0in");
  EXPECT_FALSE(r1.hail_strong) << "the highlight tests the value, not the text";
  EXPECT_EQ(r1.poh, "0");
  EXPECT_TRUE(r1.peak_series.empty());
  EXPECT_TRUE(r1.trend_popup) << "one volume offers the popup though the plot has no data";
  ASSERT_EQ(r1.flags.size(), 3u);
  EXPECT_EQ(r1.flags[0].text, "TVS");
  EXPECT_EQ(r1.flags[1].text, "Z▲");
  EXPECT_EQ(r1.flags[2].text, "MESO");
  history.clear();
  EXPECT_FALSE(storm_cell_row_view(in, 1).trend_popup);
  EXPECT_EQ(storm_table_summary_text(1), "1 cells");
}

// A cell from a product read only in part carries a tag whose hover says what
// was damaged; a cell of whole products carries none.
TEST(StormCellTable, CellsOfDamagedProductsAreTagged) {
  StormCell whole = cells_test_cell("A5");
  StormCell cut = cells_test_cell("B6");
  cut.partial = "storm tracking: the product is cut short: its header gives 12342 bytes, 1210 are there";
  const std::vector<StormCell> cells{whole, cut};
  const std::vector<std::size_t> rows{0, 1};
  const std::vector<std::uint8_t> sev{0, 0};
  StormTableInput in{cells, sev, rows, nullptr, nullptr};
  EXPECT_TRUE(storm_cell_row_view(in, 0).flags.empty());
  const auto r = storm_cell_row_view(in, 1);
  ASSERT_EQ(r.flags.size(), 1u);
  EXPECT_EQ(r.flags[0].text, "PARTIAL");
  EXPECT_EQ(r.flags[0].hover, cut.partial);
}

// Each column is as wide as the widest of its header (a sort button in its
// frame, with the arrow on the sorted column) and its row texts; the tags
// column holds a row's tags side by side, the trend column the plot.
TEST(StormCellTable, ColumnWidthsHoldTheHeaderAndEveryRow) {
  const auto measure = [](std::string_view t) { return 7.0f * static_cast<float>(t.size()); };
  StormCellRowView a, b;
  a.severity_text = "100", a.id = "K3", a.pos = "245° 132nm", a.moving = "—";
  a.flags = {{"TVS", {}, {}}, {"MESO", {}, {}}};
  b.moving = "250° 35kt", b.hail = "2.5";
  b.flags = {{"Z▲", {}, {}}};
  const std::vector<StormCellRowView> rows{a, b};
  const auto w = storm_table_column_widths(rows, StormCellSortColumn::Severity, measure, 4, 8);
  const auto header = [&](std::string_view label, bool sorted) {
    return measure(column_sort_header_text(label, sorted, true)) + 8;
  };
  EXPECT_EQ(w[0], header("Sev", true)) << "the sorted column with its arrow";
  EXPECT_EQ(w[1], header("ID", false));
  EXPECT_EQ(w[2], measure("245° 132nm")) << "a row wider than its header";
  EXPECT_EQ(w[3], measure("250° 35kt")) << "the widest row of a plain column";
  EXPECT_EQ(w[9], header("Hail", false));
  EXPECT_EQ(storm_table_column_widths(rows, StormCellSortColumn::Hail, measure, 4, 8)[9], header("Hail", true));
  EXPECT_EQ(w[10], 60) << "the plot";
  EXPECT_EQ(w[11], measure("TVS") + 8 + measure("MESO")) << "the widest row of tags, spacing between";
  const auto none = storm_table_column_widths({}, StormCellSortColumn::Severity, measure, 4, 8);
  EXPECT_EQ(none[11], measure("Flags")) << "no rows: the header";
}

TEST(StormCellTable, HeaderClicksFlipTheArrowAndRowsHandBackTheirKey) {
  std::vector<StormCell> cells{cells_test_cell("D6"), cells_test_cell("K3")};
  cells[0].max_dbz = 50, cells[1].max_dbz = 60;
  const std::vector<std::uint8_t> sev{30, 70};
  StormCellWindowState state;
  state.sort_descending = true;
  state.sort_initialised = true;
  std::optional<std::string> picked;
  test_support::UiHarness ui{900, 600};
  const auto draw = [&] {
    ImGui::SetNextWindowSize({860, 500});
    ImGui::Begin("Storm attributes");
    const auto rows = storm_table_row_order(cells, sev, state.sort_column, state.sort_descending);
    StormTableInput in{cells, sev, rows};
    const auto out = storm_table_body(in, state);
    if (out.picked_key) picked = out.picked_key;
    ImGui::End();
  };
  ui.frame(draw);
  ASSERT_TRUE(ui.find("summary"));
  ASSERT_TRUE(ui.find("Sev"));
  // The first row is the most severe.
  const auto k3 = ui.find("row K3"), d6 = ui.find("row D6");
  ASSERT_TRUE(k3 && d6);
  EXPECT_LT(k3->min_y, d6->min_y);
  ASSERT_TRUE(ui.click("Sev", draw));
  EXPECT_FALSE(state.sort_descending);
  EXPECT_EQ(state.sort_column, StormCellSortColumn::Severity);
  ASSERT_TRUE(ui.click("dBZ", draw));
  EXPECT_EQ(state.sort_column, StormCellSortColumn::MaxDbz);
  EXPECT_TRUE(state.sort_descending) << "a newly chosen column starts descending";
  EXPECT_EQ(column_sort_header_text("dBZ", true, true), "dBZ ▼");
  EXPECT_EQ(column_sort_header_text("Sev", false, true), "Sev");
  ASSERT_TRUE(ui.click("dBZ", draw));
  ASSERT_TRUE(ui.click("dBZ", draw));
  EXPECT_TRUE(state.sort_descending) << "three clicks: descending, ascending, descending";
  EXPECT_FALSE(picked);
  ASSERT_TRUE(ui.click("row D6", draw));
  EXPECT_EQ(picked, "D6");
}

// Drawn as the drawer draws it, at 720 points and at the interface's scale
// 2: a row's texts keep a gap between columns, Pos and Moving among them,
// even where each is the widest of its column, and the table fits without
// scrolling sideways.
TEST(StormCellTable, NeighbouringColumnsNeverTouch) {
  StormCell wide = cells_test_cell("K3");
  wide.azimuth_deg = 201, wide.range_nm = 133, wide.movement_deg = 104, wide.movement_kt = 8;
  wide.max_dbz = 64, wide.top_kft = 45, wide.vil = 70, wide.poh = 100, wide.posh = 90, wide.hail_in = 2.75f;
  wide.tvs = "TVS", wide.meso = "MESO";
  StormCell other = cells_test_cell("D6");
  other.azimuth_deg = 5, other.range_nm = 9, other.movement_deg = 250, other.movement_kt = 35;
  const std::vector<StormCell> cells{wide, other};
  const std::vector<std::uint8_t> sev{90, 20};
  for (const float zoom : {1.0f, 2.0f}) {
    StormCellWindowState state;
    test_support::UiHarness ui{1600 * zoom, 900};
    const auto draw = [&] {
      ImGui::GetStyle().ScrollbarSize = 14 * zoom;
      if (UiContextState* ctx = ui_context_state()) ctx->zoom = zoom;
      ImGui::GetIO().FontGlobalScale = zoom;
      ImGui::SetNextWindowSize({720 * zoom, 500});
      ImGui::Begin("Storm attributes");
      const auto rows = storm_table_row_order(cells, sev, state.sort_column, state.sort_descending);
      storm_table_body(StormTableInput{cells, sev, rows}, state);
      ImGui::End();
    };
    ui.frame(draw);
    ui.frame(draw);
    for (const char* key : {"K3", "D6"}) {
      std::vector<gustline::UiItem> texts;
      for (const char* column : {"ID", "Pos", "Moving", "dBZ", "Top", "VIL", "POH", "SVR", "Hail"}) {
        const auto item = ui.find("Storm attributes", fmt::format("{} {}", column, key));
        ASSERT_TRUE(item) << column << " " << key;
        texts.push_back(*item);
      }
      for (std::size_t c = 1; c < texts.size(); ++c)
        EXPECT_GE(texts[c].min_x - texts[c - 1].max_x, 6 * zoom)
            << texts[c - 1].label << " runs into " << texts[c].label << " at scale " << zoom;
    }
    const auto flags = ui.find("Storm attributes", "tag K3 MESO");
    ASSERT_TRUE(flags);
    EXPECT_TRUE(ui.items_past_side_edges("Storm attributes").empty()) << "the table fits at scale " << zoom;
  }
}

TEST(StormCellTable, NoCellsShowTheNoticeAndNoHeader) {
  StormCellWindowState state;
  test_support::UiHarness ui;
  const auto draw = [&] {
    ImGui::Begin("Storm attributes");
    storm_table_body(StormTableInput{}, state);
    ImGui::End();
  };
  ui.frame(draw);
  EXPECT_FALSE(ui.find("Sev"));
  EXPECT_FALSE(ui.find("summary"));
}

TEST(StormCellSortHeaders, TheAscendingKindStartsAscending) {
  std::uint8_t sorted = 0;
  bool descending = true;
  test_support::UiHarness ui;
  const auto draw = [&] {
    ImGui::Begin("t");
    column_sort_header_ascending(sorted, descending, "Name", 1);
    column_sort_header("Size", 2, sorted, descending);
    ImGui::End();
  };
  ui.frame(draw);
  std::vector<bool> seen;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(ui.click("Name", draw));
    seen.push_back(descending);
  }
  EXPECT_EQ(sorted, 1);
  EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
  ASSERT_TRUE(ui.click("Size", draw));
  EXPECT_EQ(sorted, 2);
  EXPECT_TRUE(descending);
}

}  // namespace
}  // namespace gustline
