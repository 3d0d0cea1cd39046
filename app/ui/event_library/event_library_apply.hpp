#pragma once
// The one writer of the record for the Event Library: a jump points the
// active pane at the event or bookmark (with its replay span, the warnings
// and storm reports shown and fetched for it), a bookmark is added of the
// active pane's view or deleted from the settings.

#include "app/actions/action_host.hpp"
#include "app/ui/event_library/event_library_body.hpp"

namespace gustline {

struct App;

void apply_event_library_outcome(App& app, const EventLibraryOutcome& outcome, ActionHost& host);

}  // namespace gustline
