/*
 * Passes the page's answer on to the tour, and does nothing when the button was not clicked.
 */
#include "app/ui/help/help_apply.hpp"

#include "app/state/app_ui.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/unit_requests.hpp"

namespace gustline {

void apply_help_outcome(AppUi& app, const HelpHubOutcome& outcome) {
  if (outcome.start_tour) start_tour(*app.ui);
}

}  // namespace gustline
