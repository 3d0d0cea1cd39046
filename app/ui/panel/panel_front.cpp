/*
 * Reads and sets the flags in UiState that decide whether the side panel is open and in front, and
 * files the requests that send typing to its search.
 */
#include "app/ui/widgets/panel_front.hpp"

#include "app/ui/panel/panel_state.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

bool panel_in_front(const UiState& ui) {
  return ui.panel->open && !ui.streamer_mode && ui.drawer.stack.empty();
}

void bring_panel_to_front(UiState& ui) {
  ui.panel->open = true;
  if (!ui.drawer.stack.empty()) ui.drawer.close_all = true;
}

void open_panel_search(UiState& ui) {
  // Asked before the panel is raised: afterwards a closed panel would already count as open, and
  // the flag could miss it.
  ui.panel->opened_for_search = !panel_in_front(ui);
  bring_panel_to_front(ui);
  ui.panel->focus_search = true;
  ui.panel->awaiting_search = true;
  ui.panel->enter_typed_ahead = false;
}

bool panel_open(const UiState& ui) { return ui.panel->open; }
void close_panel(UiState& ui) { ui.panel->open = false; }
void keep_panel_open(UiState& ui) { ui.panel->open = true; }
bool panel_opened_for_search(const UiState& ui) { return ui.panel->opened_for_search; }

}  // namespace gustline
