/*
 * Gathers the climatology state's open flag, point and selection into one ClimatologyOnMap value.
 */
#include "app/ui/climatology/climatology_state.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/unit_requests.hpp"

namespace gustline {

ClimatologyOnMap climatology_on_map(const UiState& ui) {
  return {ui.climatology->open, ui.climatology->point, ui.climatology->selection};
}

}  // namespace gustline
