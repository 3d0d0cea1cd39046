#pragma once
// The one writer of the record for the Event Library: a jump points the
// active pane at the event or bookmark (with its replay span, the warnings
// and storm reports shown and fetched for it), a bookmark is added of the
// active pane's view or deleted from the settings.

#include <vector>

#include "app/actions/action_host.hpp"
#include "app/ui/event_library/event_library_body.hpp"

namespace gustline {

struct AppMapState;

// `bookmarks` are the settings' saved views.
void apply_event_library_outcome(AppMapState& map, std::vector<Bookmark>& bookmarks,
                                 const EventLibraryOutcome& outcome, ActionHost& host);

}  // namespace gustline
