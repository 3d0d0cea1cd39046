#pragma once
// The one writer of the record for the "Active Warnings" popover.

#include "app/ui/warning_cards/warning_cards_body.hpp"

namespace gustline {

struct AppUi;

// Warnings an Interrogate click picked become the cards (list view) and
// open the popover; an empty pick leaves the cards as they were.
void take_warnings_at_point(AppUi& app);
// "‹ Back" shows the list again, a card clicked opens it.
void apply_active_warnings_outcome(AppUi& app, const ActiveWarningsOutcome& outcome);

}  // namespace gustline
