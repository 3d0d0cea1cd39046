/*
 * Reads and sets the popup's open flag for callers that hold just the UI state.
 */
#include "app/ui/basemap_popup/basemap_popup_state.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/unit_requests.hpp"

namespace gustline {

bool basemap_popup_open(const UiState& ui) { return ui.basemap_popup->open; }
void set_basemap_popup_open(UiState& ui, bool open) { ui.basemap_popup->open = open; }

}  // namespace gustline
