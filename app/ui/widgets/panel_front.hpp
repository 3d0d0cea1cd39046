#pragma once
// Whether the side panel is what the user sees in its column, and the one
// way to put it there: the drawer's pages share the column, so a panel
// opened while a page is up would wait, unseen, under it. Declared here for
// every unit that opens or shuts the panel, defined in the panel's folder
// (app/ui/panel/panel_front.cpp), the one place that reads its state.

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

// Open, whatever holds its column; shut it; keep it open where it is (the
// tour's stop on its rows).
bool panel_open(const UiState& ui);
void close_panel(UiState& ui);
void keep_panel_open(UiState& ui);

// The search opened a panel the user did not see (a command run from it acts
// on the screen as it was).
bool panel_opened_for_search(const UiState& ui);

}  // namespace gustline
