/*
 * Carries out what the user did in the storm cell table and popover: it changes the selected card,
 * the active pane's camera, the tracked cell and the 3D crop, and passes on a CSV export.
 * apply_storm_cells_outcome is the entry and runs the popover's part before the table's. Both
 * share the storm cell window's state, above all its card and popover place. The result is true
 * only when the popover asked for the 3D volume.
 */
#include "app/ui/storm_cells/storm_cells_apply.hpp"

#include <algorithm>

#include "app/pane/camera.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/widgets/csv_export_save.hpp"
#include "app/ui/widgets/unit_requests.hpp"
#include "app/ui/widgets/window_stacks.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

// All checks come before the first write, so a pick whose key is no longer in the list changes
// nothing.
void apply_storm_table_pick(AppUi& app, AppMapState& map, AppFeeds& feeds, std::string_view key,
                            const std::optional<StormPickPlacement>& placement) {
  if (map.active_pane >= map.panes.size()) return;
  Pane& pane = map.panes[map.active_pane];
  if (!storm_cells_live_on(pane)) return;
  const auto& cells = feeds.feeds.cells.cells;
  const auto it =
      std::find_if(cells.begin(), cells.end(), [&](const StormCell& c) { return storm_cell_key(c) == key; });
  if (it == cells.end() || !storm_cell_finite(*it)) return;
  app.ui->storm_cells_window->card = *it;
  const auto at = mercator_fraction(it->lon, it->lat);
  // Only ever zooms in: 5 becomes 8 and 10 stays. It must precede the shift below, whose scale
  // depends on the zoom.
  if (pane.zoom <= 8) pane.zoom = 8;
  pane.center_x = at[0];
  pane.center_y = at[1];
  app.ui->storm_cells_window->popover_at.reset();
  app.ui->storm_cells_window->picked_at.reset();
  if (placement) {
    // The cell goes where the table and its popover leave it in view.
    const double s = world_points(pane.zoom);
    // With a pane from 0 to 800 and a target x of 600, the centre moves 200 points left, which
    // puts the cell 200 right of the middle.
    const PaneRect& r = placement->pane;
    pane.center_x -= (double{placement->cell.x} - (double{r.min_x} + double{r.width()} / 2)) / s;
    pane.center_y -= (double{placement->cell.y} - (double{r.min_y} + double{r.height()} / 2)) / s;
    app.ui->storm_cells_window->popover_at = placement->popover;
  }
  // Comes after the shift, which can move the centre out of range.
  keep_camera_in_range(pane);
  // A popover already open for another cell opens again at the new place.
  std::erase_if(app.ui->popovers.entries, [](const PopoverEntry& e) { return e.key == "cell"; });
}

bool apply_storm_cell_popover(AppUi& app, AppMapState& map, AppFeeds& feeds,
                              const StormCellPopoverOutcome& outcome, Instant now) {
  // The place a pick asked for was the popover's as it was drawn.
  app.ui->storm_cells_window->popover_at.reset();
  app.ui->storm_cells_window->picked_at.reset();
  if (!app.ui->storm_cells_window->card) return false;
  // A copy, because the card may be reset before the crop needs the cell.
  const StormCell cell = *app.ui->storm_cells_window->card;
  auto& tracked = feeds.feeds.cells.tracked;
  if (outcome.follow_clicked) {
    // Following the tracked cell again stops it; another cell replaces it, provided the cells'
    // site is known.
    if (tracked && storm_cell_key(tracked->cell) == storm_cell_key(cell)) {
      tracked.reset();
    } else if (feeds.feeds.cells.cells_site) {
      tracked = TrackedCell{*feeds.feeds.cells.cells_site, cell, now};
      clear_follow_hint(*app.ui);
    }
  }
  if (!outcome.open) app.ui->storm_cells_window->card.reset();
  if (!outcome.volume_clicked) return false;
  const Pane* pane = storm_cells_active_pane(map);
  set_volume3d_crop(*app.ui, storm_crop_box(cell, pane ? pane->site : std::nullopt));
  return true;
}

bool apply_storm_cells_outcome(AppUi& app, AppMapState& map, AppFeeds& feeds, AppServices& services,
                               const StormCellsOutcome& outcome, Instant now) {
  // In the reverse order, the popover's part would clear the place a pick has just set, and a
  // closing popover would drop the newly picked card.
  const bool volume = outcome.popover && apply_storm_cell_popover(app, map, feeds, *outcome.popover, now);
  if (outcome.picked_key) apply_storm_table_pick(app, map, feeds, *outcome.picked_key, outcome.placement);
  if (outcome.csv) apply_csv_export(services, *outcome.csv);
  return volume;
}

}  // namespace gustline
