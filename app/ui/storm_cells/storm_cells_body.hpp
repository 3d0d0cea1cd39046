#pragma once
// The "Storm attributes" table: the cells of the active pane in one sortable
// table, most severe first at its first opening, with their severity in a
// green-to-red ramp, a peak-reflectivity trend and their feature tags; and
// the selected cell's popover. A row click hands the cell's key back, the
// frame flies there; the popover hands back Follow, "See in 3D" and its close.

#include <cstdint>
#include <optional>
#include <string>

#include "app/ui/storm_cells/storm_cells_state.hpp"
#include "app/ui/storm_cells/storm_cells_view.hpp"
#include "app/ui/widgets/csv_export.hpp"

namespace gustline {

struct DrawerState;
struct PopoverState;

// The sort buttons of a table header: the label, with " ▼" or " ▲" on the
// sorted column; a click on the sorted column flips the direction, on another
// one sorts by it, descending (or ascending, for the second kind).
bool column_sort_header(const char* label, std::uint8_t column, std::uint8_t& sorted, bool& descending);
bool column_sort_header_ascending(std::uint8_t& sorted, bool& descending, const char* label, std::uint8_t column);

struct StormTableOutcome {
  std::optional<std::string> picked_key;  // a row was clicked
  std::optional<CsvExportRequest> csv;
};

// The whole body: the empty notice, or the summary line, the header row and the rows.
StormTableOutcome storm_table_body(const StormTableInput& in, StormCellWindowState& state);

// What the selected cell's popover answered.
struct StormCellPopoverOutcome {
  bool open = true;  // false: closed, or its cell has no place to show
  bool follow_clicked = false;
  bool volume_clicked = false;
};

// What the storm cells answered in one frame: the table's pick (with where
// its cell and popover go, when the active pane is on screen) and export,
// and the popover's clicks (none: no popover was drawn).
struct StormCellsOutcome {
  std::optional<std::string> picked_key;
  std::optional<StormPickPlacement> placement;
  std::optional<CsvExportRequest> csv;
  std::optional<StormCellPopoverOutcome> popover;
};

// The table in the side drawer while open (a pick placed on the active
// pane's rectangle of the screen, right of the drawer, at the pointer's
// height) and the selected cell's popover, at the place a pick asked for
// when it did. Writes only the table's sort and the popovers' own state.
StormCellsOutcome draw_storm_cells_window(const StormCellsWindowView& view, StormCellWindowState& state,
                                          DrawerState& drawer, PopoverState& popovers);

}  // namespace gustline
