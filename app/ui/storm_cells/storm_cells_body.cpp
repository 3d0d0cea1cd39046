/*
 * Draws the storm table in a side drawer and the selected cell's popover with Dear ImGui, and
 * hands clicks back as values for the caller to act on. Each frame draw_storm_cells_window draws
 * the table, then the popover, from a view built beforehand. The table body turns the view's rows
 * into texts, sizes the columns from them and then draws the rows in sight. A header click changes
 * the sort in the window state, but the row order drawn in that frame is already fixed, so the new
 * order shows once a fresh view is built.
 */
#include "app/ui/storm_cells/storm_cells_body.hpp"

#include <fmt/core.h>
#include <imgui_internal.h>

#include "app/pane/pane_layout.hpp"
#include "app/tasks/feed_freshness.hpp"
#include "app/ui/widgets/drawer.hpp"
#include "app/ui/widgets/popover.hpp"
#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/ui_context.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_text.hpp"
#include "app/ui/storm_cells/storm_cards.hpp"
#include "app/ui/widgets/value_widgets.hpp"

namespace gustline {
namespace {

// Bytes 0 to 255 become ImGui's 0 to 1 floats, fully opaque: {240, 170, 60} gives about (0.94,
// 0.67, 0.24, 1).
ImVec4 storm_cells_colour(const StormCellRgb& c) {
  return ImVec4(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f);
}

// Passing both ends lets a view without a closing zero be drawn, and a "%" in the text is printed
// as it stands rather than read as a format.
void storm_cells_text(std::string_view text) { ImGui::TextUnformatted(text.data(), text.data() + text.size()); }

void storm_cells_coloured(std::string_view text, const StormCellRgb& c) {
  ImGui::PushStyleColor(ImGuiCol_Text, storm_cells_colour(c));
  storm_cells_text(text);
  ImGui::PopStyleColor();
}

constexpr StormCellRgb kStormCellsAmber{240, 170, 60};
constexpr std::string_view kStormCellsSevHover =
    "Severity 0–100: ProbSevere, rotation (Vrot) and hail size blended, nudged by the radar's TVS/MESO flags";
constexpr std::string_view kStormCellsTrendHover =
    "Peak reflectivity over the volumes this cell has been tracked for — whether it is strengthening or falling "
    "apart";
// Used both to draw the tags and to measure their column; the two must agree or the last tag is
// cut.
constexpr float kStormCellsTagSpacing = 4;

// Three small plots from one history: each entry names the CellSample member it reads, so another
// figure needs only another entry and a larger array.
void storm_cells_trend_popup(const StormCellRowView& row, const std::vector<CellSample>& history) {
  ImGui::BeginTooltip();
  storm_cells_text(fmt::format("{} over {} volumes", row.id, history.size()));
  const std::array<CellHistoryPlot, 3> plots{{{"Peak dBZ", &CellSample::max_dbz, IM_COL32(240, 170, 60, 255)},
                                              {"VIL", &CellSample::vil, IM_COL32(120, 200, 240, 255)},
                                              {"Top", &CellSample::top_kft, IM_COL32(150, 230, 170, 255)}}};
  draw_cell_history_plots(history, plots, 160, 26);
  ImGui::EndTooltip();
}

// Fills the twelve columns of one row from left to right. The column numbers written here must
// keep the order of kStormTableColumnList, as the headers and widths are taken from that list.
void storm_cells_row(const StormTableInput& in, const StormCellRowView& row, std::size_t r,
                      StormTableOutcome& out) {
  ImGui::TableNextRow(0, 20);
  ImGui::TableSetColumnIndex(0);
  // Every row's selectable has the same "##row" label; the row number on the ID stack keeps them
  // apart. The early end of the function must therefore never skip the PopID.
  ImGui::PushID(static_cast<int>(r));
  // One selectable over the whole row senses the click; it is never drawn as selected.
  const bool clicked = ImGui::Selectable("##row", false,
                                         ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap,
                                         ImVec2(0, 20));
  note_last_item("row " + row.key);
  // Keeps the severity on the selectable's line; without it the number would drop below the row's
  // click area.
  ImGui::SameLine(0, 0);
  storm_cells_coloured(row.severity_text, row.severity_colour);
  note_last_item("sev " + row.key);
  hover_text(kStormCellsSevHover);
  const std::array<const std::string*, 8> plain{&row.id,  &row.pos, &row.moving, &row.dbz,
                                                &row.top, &row.vil, &row.poh,    &row.svr};
  // Entry c belongs to column c + 1, because the severity already took column 0: c = 3 is the dBZ
  // text in column 4.
  for (std::size_t c = 0; c < plain.size(); ++c) {
    ImGui::TableSetColumnIndex(static_cast<int>(c + 1));
    storm_cells_text(*plain[c]);
    note_last_item(fmt::format("{} {}", kStormTableColumnList[c + 1].label, row.key));
  }
  ImGui::TableSetColumnIndex(9);
  if (row.hail_strong)
    storm_cells_coloured(row.hail, kStormCellsAmber);
  else
    storm_cells_text(row.hail);
  note_last_item("Hail " + row.key);
  ImGui::TableSetColumnIndex(10);
  const bool hovered = draw_sparkline(row.peak_series, IM_COL32(240, 170, 60, 255), kStormTableTrendWidth,
                                      kStormTableTrendHeight);
  // The popup needs the pointer on the sparkline, a row marked as having samples and the history
  // itself. A key not found in the history just shows no popup.
  if (hovered && row.trend_popup && in.history) {
    if (auto it = in.history->find(row.key); it != in.history->end()) storm_cells_trend_popup(row, it->second);
  }
  ImGui::TableSetColumnIndex(11);
  bool first = true;
  // The gap goes between tags, not before the first one, which matches how the column's width is
  // summed.
  for (const StormCellFlagTag& tag : row.flags) {
    if (!first) ImGui::SameLine(0, kStormCellsTagSpacing);
    first = false;
    storm_cells_coloured(tag.text, tag.colour);
    note_last_item(fmt::format("tag {} {}", row.key, tag.text));
    hover_text(tag.hover);
  }
  // What of the tags cell shows: the column's clip within the table's.
  const ImRect shown = ImGui::GetCurrentWindow()->ClipRect;
  note_text_at("flags cell " + row.key, shown.Min, shown.Max);
  ImGui::PopID();
  // The key is handed out rather than the row number, since a new sort or new cells can put
  // another cell in this row before the pick is applied.
  if (clicked) out.picked_key = row.key;
}

// The shared header button works on plain bytes, so the enum goes through a local copy and is
// written back after a click. The column must have a sort value; the caller checks that before
// calling.
void storm_cells_sort_button(const StormTableColumn& col, StormCellWindowState& state) {
  auto sorted = static_cast<std::uint8_t>(state.sort_column);
  if (column_sort_header(col.label, static_cast<std::uint8_t>(*col.sort), sorted, state.sort_descending))
    state.sort_column = static_cast<StormCellSortColumn>(sorted);
}

// Returns true when clicked, after updating the sort in place. With column 2 sorted descending, a
// click on 2 makes it ascending, while a click on 5 sorts by 5 in the direction given by
// new_descending.
bool storm_cells_header(const char* label, std::uint8_t column, std::uint8_t& sorted, bool& descending,
                         bool new_descending) {
  const bool is_sorted = sorted == column;
  // The label stays the button's identity while its arrow changes.
  const std::string text = column_sort_header_text(label, is_sorted, descending) + "###sort_" + label;
  const bool clicked = ImGui::Button(text.c_str());
  note_last_item(label);
  if (!clicked) return false;
  if (is_sorted) {
    descending = !descending;
  } else {
    sorted = column;
    descending = new_descending;
  }
  return true;
}
}  // namespace

// A newly chosen column starts with its largest values on top.
bool column_sort_header(const char* label, std::uint8_t column, std::uint8_t& sorted, bool& descending) {
  return storm_cells_header(label, column, sorted, descending, true);
}

bool column_sort_header_ascending(std::uint8_t& sorted, bool& descending, const char* label, std::uint8_t column) {
  return storm_cells_header(label, column, sorted, descending, false);
}

// Goes through the notices in order: the stale warning, else the feed's note, else the plain empty
// text. Each of them ends the body when there are no cells; with cells, the table follows below
// the warning or note.
StormTableOutcome storm_table_body(const StormTableInput& in, StormCellWindowState& state) {
  StormTableOutcome out;
  // A failed or overdue feed is said above what it left: the last good
  // cells, dimmed, never an empty table that reads as no storms. A feed that
  // never answered is said the same way, with no rows under it.
  if (!in.stale.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, storm_cells_colour(kStormCellsAmber));
    ImGui::PushTextWrapPos(0);
    storm_cells_text(in.stale);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    note_last_item("stale");
    if (in.cells.empty()) {
      ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
      storm_cells_text("No cells have come for this site yet; they show here once the storm-tracking product answers.");
      ImGui::PopStyleColor();
      return out;
    }
  }
  if (in.stale.empty() && in.feed) {
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(235, 170, 40, 255));
    storm_cells_text((in.feed->failing ? "⚠ " : "") + in.feed->text);
    ImGui::PopStyleColor();
    if (in.cells.empty()) return out;
  }
  // Reached without cells only when the feed is neither stale nor has a note, as both branches
  // above have returned by then.
  if (in.cells.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    storm_cells_text("No tracked storm cells for this site right now.");
    note_last_item("No tracked storm cells for this site right now.");
    ImGui::PopStyleColor();
    storm_cells_text("Cells come from the radar's own storm-tracking product (SCIT).");
    return out;
  }
  // The summary line: the count in the accent, the hint, the export pair at the right.
  ImGui::PushStyleColor(ImGuiCol_Text, in.accent);
  storm_cells_text(storm_table_summary_text(in.cells.size()));
  ImGui::PopStyleColor();
  note_last_item("summary");
  ImGui::SameLine();
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  storm_cells_text("· click a row to fly there");
  ImGui::PopStyleColor();
  ImGui::SameLine();
  const float right = ImGui::GetContentRegionAvail().x;
  // Two buttons have four sides of frame padding and one gap between them. With 400 points left
  // and 160 needed, the cursor moves 240 to the right; in a narrower window the buttons stay where
  // they are.
  const float buttons = ImGui::CalcTextSize("Copy CSVSave CSV…").x + ImGui::GetStyle().FramePadding.x * 4 +
                        ImGui::GetStyle().ItemSpacing.x;
  if (right > buttons) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + right - buttons);
  // The export is given the row order of the table, so the file lists the cells as sorted on
  // screen.
  out.csv = show_csv_export_buttons(
      kStormCellsCsv, [&] { return write_storm_cells_csv(in.cells, in.severities, in.row_order); });

  // Views are made for all rows, not just those in sight, because the column widths depend on the
  // widest text of the whole table and would otherwise jump while scrolling.
  std::vector<StormCellRowView> rows;
  rows.reserve(in.row_order.size());
  for (std::size_t r = 0; r < in.row_order.size(); ++r) rows.push_back(storm_cell_row_view(in, r));
  const ImGuiStyle& style = ImGui::GetStyle();
  const auto widths = storm_table_column_widths(
      rows, state.sort_column, [](std::string_view t) { return ImGui::CalcTextSize(t.data(), t.data() + t.size()).x; },
      style.FramePadding.x, kStormCellsTagSpacing);
  // Every column is as wide as its content over all rows, and a cell keeps
  // 4 points either side, so two columns' texts stand a letter's width apart
  // ("201° 133nm" never runs into "104° 8kt"); the twelve still fit the
  // drawer's 720 points with the tags whole. Only a table wider than its
  // window scrolls sideways, rather than cutting its last column at the
  // window's edge.
  const ImVec2 kCellPadding(4 * ui_zoom(), 2 * ui_zoom());
  float total = 0;
  // The padding counts on both sides of each column: at zoom 1 that adds 8 points a column, 96 for
  // the twelve.
  for (const float v : widths) total += v + 2 * kCellPadding.x;
  ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY | ImGuiTableFlags_NoPadOuterX;
  // The vertical scrollbar's width is taken off first, since it covers part of the space the
  // columns could use.
  if (total > ImGui::GetContentRegionAvail().x - style.ScrollbarSize) flags |= ImGuiTableFlags_ScrollX;
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, kCellPadding);
  const bool table = ImGui::BeginTable("storm_cells", static_cast<int>(kStormTableColumnList.size()), flags);
  // Popped before the return below, so the style stack is balanced whether or not the table
  // begins. EndTable belongs only to a BeginTable that returned true.
  ImGui::PopStyleVar();
  if (!table) return out;
  // Keeps the header row in place while the rows scroll; ImGui wants this set before the first
  // row.
  ImGui::TableSetupScrollFreeze(0, 1);
  for (std::size_t c = 0; c < kStormTableColumnList.size(); ++c)
    ImGui::TableSetupColumn(kStormTableColumnList[c].label,
                            ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_NoResize, widths[c]);
  ImGui::TableNextRow(ImGuiTableRowFlags_Headers, 22);
  for (std::size_t c = 0; c < kStormTableColumnList.size(); ++c) {
    ImGui::TableSetColumnIndex(static_cast<int>(c));
    const StormTableColumn& col = kStormTableColumnList[c];
    if (col.sort) {
      storm_cells_sort_button(col, state);
    } else {
      storm_cells_text(col.label);
      // Column 10 is the trend, which has no sort button and explains itself on hover instead.
      if (c == 10) hover_text(kStormCellsTrendHover);
    }
  }
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(in.row_order.size()), 20 + ImGui::GetStyle().ItemSpacing.y);
  // Pushed after the header row, so only the rows are dimmed. The pop below tests the same
  // condition and must keep doing so, or the style stack goes out of balance.
  if (!in.stale.empty()) ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * kStaleLayerStrength);
  while (clipper.Step())
    for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r)
      storm_cells_row(in, rows[static_cast<std::size_t>(r)], static_cast<std::size_t>(r), out);
  if (!in.stale.empty()) ImGui::PopStyleVar();
  ImGui::EndTable();
  return out;
}

namespace {

constexpr float kStormTableWidth = 720;

// Draws the drawer with the table in it and passes on its export and pick. The placement is worked
// out only after a pick, from the same drawer width the window was opened with.
void draw_storm_table(const StormCellsWindowView::Table& view, ImU32 accent, StormCellWindowState& state,
                      DrawerState& drawer, StormCellsOutcome& out) {
  const std::string title(kStormTableTitle);
  StormTableOutcome table;
  if (auto window = show_side_drawer(drawer, title, state.open, 0, kStormTableWidth, new_tool_window(title))) {
    if (begin_tool_window(*window)) {
      note_window(title);
      const StormTableInput in{view.severity.cells,
                               view.severity.severities,
                               view.row_order,
                               view.history,
                               &view.severity.near_zdr,
                               accent,
                               view.units,
                               view.feed ? &*view.feed : nullptr,
                               view.stale};
      table = storm_table_body(in, state);
    }
    // Called even when the window's content is skipped, as ImGui wants an End for each begun
    // window.
    ImGui::End();
  }
  // Moved out before the return below, so an export in a frame without a pick is not lost.
  out.csv = std::move(table.csv);
  if (!table.picked_key) return;
  out.picked_key = std::move(table.picked_key);
  // Where the pick lands is known only on this frame's screen.
  const ImGuiIO& io = ImGui::GetIO();
  const auto panes = pane_rectangles(PaneRect{0, 0, io.DisplaySize.x, io.DisplaySize.y}, view.pane_count);
  // The pick is still reported without a placement here; only its place on screen stays unset.
  if (view.active_pane >= panes.size()) return;
  const UiRect content = ui_content_rect();
  const UiRect work = popover_work_area(content);
  const DrawerGeometry g = drawer_geometry(content, kStormTableWidth, ui_zoom());
  out.placement = storm_pick_placement(panes[view.active_pane], {work.min_x, work.min_y, work.max_x, work.max_y},
                                       g.x + g.width, io.MousePos.y);
}

// The storm table's box on screen while it shows.
PaneRect storm_table_box() {
  const UiRect content = ui_content_rect();
  const DrawerGeometry g = drawer_geometry(content, kStormTableWidth, ui_zoom());
  return {g.x, content.min_y, g.x + g.width, content.max_y};
}

StormCellPopoverOutcome draw_storm_cell_popover(const StormCellsWindowView::Popover& view,
                                                const StormCellWindowState& state, PopoverState& popovers,
                                                bool table_shown) {
  // A cell without a usable position is answered as closed at once, and nothing is drawn for it.
  if (!view.placeable) return StormCellPopoverOutcome{.open = false};
  std::optional<ImVec2> open_at;
  // A place fixed by a table pick wins over the point of a map click. With neither, open_at stays
  // empty and the popover chooses its own place.
  if (const auto& at = state.popover_at) {
    open_at = ImVec2((*at)[0], (*at)[1]);
  } else if (const auto& cell = state.picked_at) {
    const UiRect area = popover_work_area(ui_content_rect());
    std::vector<PaneRect> keep_clear;
    // A table that is not shown takes no room, so the card may then lie where the drawer would be.
    if (table_shown) keep_clear.push_back(storm_table_box());
    const auto at = storm_card_beside({(*cell)[0], (*cell)[1]}, {area.min_x, area.min_y, area.max_x, area.max_y},
                                      keep_clear, kStormCellPopoverWidth, kStormCellPopoverHeight);
    open_at = ImVec2(at[0], at[1]);
  }
  // The body reports its two buttons through the references; the result carries them on together
  // with whether the popover is still open.
  const auto result = show_storm_cell_popover(
      view.cell.id,
      [&](bool follows, bool& follow_clicked, bool& volume_clicked) {
        const auto asked = storm_attributes_body(follows, view.cell, view.history, view.units);
        follow_clicked = asked.follow_toggle_requested;
        volume_clicked = asked.storm_3d_requested;
      },
      view.following, popovers, open_at);
  return StormCellPopoverOutcome{result.open, result.follow_clicked, result.volume_clicked};
}

}  // namespace

StormCellsOutcome draw_storm_cells_window(const StormCellsWindowView& view, StormCellWindowState& state,
                                          DrawerState& drawer, PopoverState& popovers) {
  StormCellsOutcome out;
  if (view.table) draw_storm_table(*view.table, view.accent, state, drawer, out);
  // Without a selected cell the popover's answer stays empty, which is different from an answer
  // that says closed.
  if (view.popover) out.popover = draw_storm_cell_popover(*view.popover, state, popovers, view.table.has_value());
  return out;
}

}  // namespace gustline
