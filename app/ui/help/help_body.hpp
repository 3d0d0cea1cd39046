#pragma once
// The "Help" page of the drawer: the search field, then what its view holds
// for the query (a rotating tip, the shortcuts, the glossary, the newest
// release's notes) and the way into the tour, which it answers.

#include <optional>
#include <span>

#include "app/ui/widgets/window_stacks.hpp"
#include "app/ui/help/help_state.hpp"
#include "app/ui/help/help_view.hpp"

namespace gustline {

struct HelpHubOutcome {
  bool start_tour = false;
};
// The page's content; only the typed query of `state` is written.
HelpHubOutcome show_help_hub(HelpState& state, double ui_time, std::span<const ShortcutRow> rows);

// The page in the side drawer while open (none: shut, or under another page).
std::optional<HelpHubOutcome> draw_help_page(HelpState& state, DrawerState& drawer, double ui_time,
                                             std::span<const ShortcutRow> rows);

}  // namespace gustline
