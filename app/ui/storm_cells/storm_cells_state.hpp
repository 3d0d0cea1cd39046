#pragma once
// The "Storm attributes" table's own state: open, and its sort. Not saved:
// the first opening of a run sorts by severity, most severe first. The
// selected cell and its popover's place are the record's, since the map's
// clicks pick cells too.

#include <cstdint>

namespace gustline {

// The table's sort column, in the order of its headers.
enum class StormCellSortColumn : std::uint8_t { Severity, Id, Range, MaxDbz, Top, Vil, Poh, Posh, Hail };

struct StormCellWindowState {
  bool open = false;
  bool sort_descending = false;
  bool sort_initialised = false;
  StormCellSortColumn sort_column = StormCellSortColumn::Severity;
};

}  // namespace gustline
