#pragma once
// The help hub's search field: one line over the whole width, bound to the
// record's `help_query`, with the hint "Search help…" while it is empty.

#include <string>

namespace gustline {

// True when the text changed this frame.
bool show_help_search_field(std::string& help_query);

}  // namespace gustline
