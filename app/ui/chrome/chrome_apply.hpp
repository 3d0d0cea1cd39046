#pragma once
// The one writer of the record for the window chrome: the pill's choices on
// the panel's state, its Alerts tab and the site dialog. What the chrome asks
// of the window shell is no record's: the frame hands it on as a value.

#include "app/state/app.hpp"
#include "app/ui/chrome/chrome_body.hpp"

namespace gustline {

void apply_pill_outcome(App& app, const PillOutcome& outcome);

}  // namespace gustline
