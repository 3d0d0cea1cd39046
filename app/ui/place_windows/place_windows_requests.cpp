/*
 * Puts a clicked marker, a clicked zone or a drawn outline into the place windows' state; a new
 * outline replaces one still waiting for its name.
 */
#include <utility>

#include "app/ui/place_windows/place_windows_state.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/unit_requests.hpp"

namespace gustline {

void select_marker(UiState& ui, std::size_t index) { ui.place_windows->selected_marker = index; }
void select_zone(UiState& ui, std::size_t index) { ui.place_windows->selected_zone = index; }
void take_drawn_zone(UiState& ui, std::vector<std::array<double, 2>> vertices, std::string name) {
  ui.place_windows->pending_zone = PendingZone{std::move(vertices), std::move(name)};
}

}  // namespace gustline
