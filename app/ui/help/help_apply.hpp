#pragma once
// What the "Help" page answered, carried out on the record: its tour button
// starts the guided tour from its first stop.

#include "app/ui/help/help_body.hpp"

namespace gustline {

struct AppUi;

void apply_help_outcome(AppUi& app, const HelpHubOutcome& outcome);

}  // namespace gustline
