#pragma once
// The station cards' bodies: one window per open card, drawn from its view
// model, and which of them the user closed.

#include <span>
#include <string>
#include <vector>

#include "app/ui/station_cards/station_cards_view.hpp"

namespace gustline {

struct StationCardsOutcome {
  std::vector<std::string> closed;  // the keys of the cards whose window was closed
};

// The content of one card in the current window.
void show_station_card_body(const StationCardView& view);
// A window per card, cascading from where the first opens, 330 x 420 at first.
StationCardsOutcome draw_station_cards(std::span<const StationCardView> cards);

}  // namespace gustline
