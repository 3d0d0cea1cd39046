/*
 * Forwards restart and open queries from the UI record to the guide's state behind its `first_run`
 * pointer, which must be set.
 */
#include "app/ui/first_run/first_run_state.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/unit_requests.hpp"

namespace gustline {

void restart_first_run(UiState& ui) { restart_first_run(*ui.first_run); }
bool first_run_open(const UiState& ui) { return ui.first_run->open; }

}  // namespace gustline
