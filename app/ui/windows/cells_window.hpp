#pragma once
// The "Storm attributes" table: the cells of the active pane in one sortable
// table, most severe first at its first opening, with their severity in a
// green-to-red ramp, a peak-reflectivity trend and their feature tags. A row
// click hands the cell's key back to the frame, which flies there. The sort,
// the CSV text and the row texts are plain functions; the body draws them.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <imgui.h>

#include "app/alerts/cell_tracking.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/windows/csv_export.hpp"

namespace gustline {

using StormCellRgb = std::array<std::uint8_t, 3>;

inline constexpr std::string_view kStormTableTitle = "Storm attributes";

// -1, 0 or 1: how cell a orders against cell b under the column and the
// direction. A cell whose key is absent (or not a number) orders after every
// cell that has one, in both directions.
int compare_storm_cells(std::span<const StormCell> cells, std::span<const std::uint8_t> severities,
                        StormCellSortColumn column, bool descending, std::size_t a, std::size_t b);
// The indices 0..n-1 stably sorted by `compare_storm_cells`.
std::vector<std::size_t> storm_table_row_order(std::span<const StormCell> cells,
                                               std::span<const std::uint8_t> severities,
                                               StormCellSortColumn column, bool descending);

// The header line and one line per row, in row order.
std::string write_storm_cells_csv(std::span<const StormCell> cells, std::span<const std::uint8_t> severities,
                                  std::span<const std::size_t> row_order);

// The severity ramp: green (60, 200, 60) at 0, amber at 50, red (255, 40, 40) at 100.
StormCellRgb storm_severity_colour(std::uint8_t severity);

// The sort buttons of a table header: the label, with " ▼" or " ▲" on the
// sorted column; a click on the sorted column flips the direction, on another
// one sorts by it, descending (or ascending, for the second kind).
bool column_sort_header(const char* label, std::uint8_t column, std::uint8_t& sorted, bool& descending);
bool column_sort_header_ascending(std::uint8_t& sorted, bool& descending, const char* label, std::uint8_t column);
std::string column_sort_header_text(std::string_view label, bool sorted, bool descending);

struct StormCellFlagTag {
  std::string_view text;
  StormCellRgb colour{};
  std::string_view hover;  // empty: none
};

// What one row shows.
struct StormCellRowView {
  std::size_t index = 0;  // into the cell list
  std::string key;        // the cell's `id`, the key of its history
  std::uint8_t severity = 0;
  StormCellRgb severity_colour{};
  std::string severity_text, id, pos, moving, dbz, top, vil, poh, svr, hail;
  bool hail_strong = false;
  std::vector<float> peak_series;  // the history's peak reflectivities, oldest first
  bool trend_popup = false;        // the cell has a history of at least one volume
  std::vector<StormCellFlagTag> flags;
};

// What the table is given each frame.
struct StormTableInput {
  std::span<const StormCell> cells;
  std::span<const std::uint8_t> severities;
  std::span<const std::size_t> row_order;
  const std::unordered_map<std::string, std::vector<CellSample>>* history = nullptr;
  const std::unordered_set<std::string>* near_zdr = nullptr;
  ImU32 accent = IM_COL32(90, 160, 255, 255);
};

StormCellRowView storm_cell_row_view(const StormTableInput& in, std::size_t row);

// The width of each of the twelve columns' content, so none is cut: a sort
// header inside its button frame (with its arrow when `sorted` is its
// column), a plain header's text, every row's text, the trend plot, and the
// row's tags side by side `tag_spacing` apart. `measure` is a text's width in
// the table's font.
using StormTableMeasure = std::function<float(std::string_view)>;
inline constexpr std::size_t kStormTableColumns = 12;
std::array<float, kStormTableColumns> storm_table_column_widths(std::span<const StormCellRowView> rows,
                                                                StormCellSortColumn sorted,
                                                                const StormTableMeasure& measure,
                                                                float frame_padding_x, float tag_spacing);
// "3 cells" and so on (no singular form).
std::string storm_table_summary_text(std::size_t cells);

struct StormTableOutcome {
  std::optional<std::string> picked_key;  // a row was clicked
  std::optional<CsvExportRequest> csv;
};

// The whole body: the empty notice, or the summary line, the header row and the rows.
StormTableOutcome storm_table_body(const StormTableInput& in, StormCellWindowState& state);

}  // namespace gustline
