/*
 * Hands picked warnings to the popover through at_point alone; its intake makes the cards.
 */
#include <utility>

#include "app/ui/ui_state.hpp"
#include "app/ui/warning_cards/warning_cards_state.hpp"
#include "app/ui/widgets/unit_requests.hpp"

namespace gustline {

void show_warnings_at_point(UiState& ui, std::vector<AlertAtPoint> alerts) {
  ui.active_warnings->at_point = std::move(alerts);
}
// Drops only a pick not yet taken; cards already made stay.
void close_warnings_at_point(UiState& ui) { ui.active_warnings->at_point.reset(); }

}  // namespace gustline
