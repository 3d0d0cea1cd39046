#pragma once
// Whether the side panel is what the user sees in its column, and the one
// way to put it there: the drawer's pages share the column, so a panel
// opened while a page is up would wait, unseen, under it.

namespace gustline {

struct UiState;

// Open, outside streamer mode, and no drawer page in its column (read after
// the frame's pages drew, `settle_drawer_stack`).
bool panel_in_front(const UiState& ui);

// Opens the panel and closes the pages that hold its column.
void bring_panel_to_front(UiState& ui);

// Opens it in front with its search asked for the keyboard; the keys typed
// until the field has it are the search's.
void open_panel_search(UiState& ui);

}  // namespace gustline
