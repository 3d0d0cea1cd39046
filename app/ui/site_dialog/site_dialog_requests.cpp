/*
 * Opens the radar site dialog with fresh state; one already open keeps its filter and order.
 */
#include "app/ui/site_dialog/site_dialog_state.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/unit_requests.hpp"

namespace gustline {

void open_site_dialog(UiState& ui) {
  if (!ui.site_dialog) ui.site_dialog = SiteDialogState{};
}

}  // namespace gustline
