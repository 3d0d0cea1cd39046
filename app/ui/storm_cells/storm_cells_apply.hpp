#pragma once
// The one writer of the record for the storm cells: a row picked in the
// table flies the active pane to its cell and opens the cell's popover, the
// popover's Follow starts or stops following the cell, its close drops the
// selection and its "See in 3D" crops the 3D view round the cell; the
// table's CSV goes out through the export pair.

#include <optional>
#include <string_view>

#include "app/platform/instant.hpp"
#include "app/state/app_parts.hpp"
#include "app/ui/storm_cells/storm_cells_body.hpp"

namespace gustline {

// A picked row: the first cell of that id with a finite position becomes the
// selected cell and the active pane flies to it (zoom at least 8): to the
// placement's point with one, else to the pane's middle. Nothing while the
// active pane shows an archived scan.
void apply_storm_table_pick(AppUi& app, AppMapState& map, AppFeeds& feeds, std::string_view key,
                            const std::optional<StormPickPlacement>& placement = std::nullopt);

// What the cell popover answered: Follow toggled (another cell replaces the
// followed one), closed, "See in 3D" (the crop set round the cell). True
// when the 3D view is asked for; its build is the frame's to start.
bool apply_storm_cell_popover(AppUi& app, AppMapState& map, AppFeeds& feeds,
                              const StormCellPopoverOutcome& outcome, Instant now);

// The frame's outcome: the popover's first (the place a pick asked for was
// taken when it was drawn), then the pick, whose popover opens next frame,
// then the export. True when the 3D view is asked for.
bool apply_storm_cells_outcome(AppUi& app, AppMapState& map, AppFeeds& feeds, AppServices& services,
                               const StormCellsOutcome& outcome, Instant now);

}  // namespace gustline
