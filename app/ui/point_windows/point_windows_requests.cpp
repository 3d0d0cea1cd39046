/*
 * Selects a storm and opens the tropical window on it, without asking for any product text.
 */
#include <utility>

#include "app/ui/point_windows/point_windows_state.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/unit_requests.hpp"

namespace gustline {

void open_tropical_storm(UiState& ui, std::string key) {
  ui.point_windows->selected_tropical_storm = std::move(key);
  ui.point_windows->tropical_open = true;
}

}  // namespace gustline
