/*
 * Answers whether the sheet is open by reading its state through `ui`.
 */
#include "app/ui/cheat_sheet/cheat_sheet_state.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/unit_requests.hpp"

namespace gustline {

bool cheat_sheet_open(const UiState& ui) { return ui.cheat_sheet->open; }

}  // namespace gustline
