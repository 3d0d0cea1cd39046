/*
 * Keeps the selected storm cell in the window state: opening stores the cell with its clicked
 * point, closing drops it, and the getter reads it.
 */
#include <algorithm>

#include "app/ui/storm_cells/storm_cells_state.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/unit_requests.hpp"

namespace gustline {

void open_storm_cell_card(UiState& ui, const dezova::StormCell& cell, std::array<float, 2> click) {
  StormCellWindowState& window = *ui.storm_cells_window;
  window.card = cell;
  // Cleared because a place left by a table pick would win over the click.
  window.popover_at.reset();
  window.picked_at = click;
  // A card open for another cell opens again beside this one.
  std::erase_if(ui.popovers.entries, [](const PopoverEntry& e) { return e.key == "cell"; });
}
void close_storm_cell_card(UiState& ui) { ui.storm_cells_window->card.reset(); }
const std::optional<dezova::StormCell>& storm_cell_card(const UiState& ui) { return ui.storm_cells_window->card; }

}  // namespace gustline
