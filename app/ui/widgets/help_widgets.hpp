#pragma once
// The help hub's search field (one line over the whole width, bound to the
// record's `help_query`, with the hint "Search help…" while it is empty) and
// the column of framed cards the storm-cell, river-gauge and sounding views
// stack their sections in.

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace gustline {

// True when the text changed this frame.
bool show_help_search_field(std::string& help_query);

// One framed card: its caption (drawn as text, never as a format) over what
// `body` draws.
struct UiCardListEntry {
  std::string_view caption;
  std::function<void()> body;
};
// Each card in list order, framed, as wide as the region; none for an empty
// list. A card is recorded as "card <caption>".
void show_card_list(std::span<const UiCardListEntry> cards);

}  // namespace gustline
