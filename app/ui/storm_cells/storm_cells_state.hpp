#pragma once
// The "Storm attributes" table's own state: open, and its sort. Not saved:
// the first opening of a run sorts by severity, most severe first. With it
// the cell card the popover shows, which a table row or a map click picks,
// and where that popover opens.

#include <array>
#include <cstdint>
#include <optional>

#include "app/settings/enums.hpp"
#include "dezova/products/level3/storm_cell.hpp"

namespace gustline {

// The table's sort column, in the order of its headers.
enum class StormCellSortColumn : std::uint8_t { Severity, Id, Range, MaxDbz, Top, Vil, Poh, Posh, Hail };

struct StormCellWindowState {
  bool open = false;
  bool sort_descending = false;
  bool sort_initialised = false;
  StormCellSortColumn sort_column = StormCellSortColumn::Severity;
  // The cell an Interrogate click or a table row picked, shown by the popover.
  std::optional<dezova::StormCell> card;
  // Where the card's popover opens when a table row picked the cell (top-left,
  // points); taken by the popover's first frame. Without it: at the pointer.
  std::optional<std::array<float, 2>> popover_at;
  // Where a map click picked the card's cell (points): its popover opens
  // beside it, not over it; taken with `popover_at`.
  std::optional<std::array<float, 2>> picked_at;
};

// The open flag of `WindowKind::StormTable` (none for another kind): every
// way that opens a window by its kind sets it.
inline bool* window_flag(StormCellWindowState& s, WindowKind kind) {
  return kind == WindowKind::StormTable ? &s.open : nullptr;
}

}  // namespace gustline
