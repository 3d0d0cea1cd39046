#pragma once
// The station cards as a unit of the list (app/ui/units): the parts of the
// record they read and write, and their rows. The open cards are the feeds'
// watched stations; a card closed by any way is dropped every frame, so the
// apply runs every frame.

#include "app/ui/station_cards/station_cards_apply.hpp"
#include "app/ui/station_cards/station_cards_body.hpp"
#include "app/ui/station_cards/station_cards_view.hpp"
#include "app/ui/widgets/unit_frame.hpp"
#include "app/ui/widgets/unit_parts.hpp"

namespace gustline {

struct StationCardsUnit {
  static constexpr UnitRowNames rows{{},
                                     "station cards",
                                     "station cards outcome",
                                     DrawPlace::after_card_pictures,
                                     ApplyPlace::after_point_windows};

  using Parts = UnitParts<const AppUi, const AppMapState, const AppSettings, AppFeeds>;

  static std::optional<StationCardsOutcome> draw(Parts& p) {
    const auto cards = station_cards_view_of(p.ui, p.map, p.settings, p.feeds);
    if (!cards) return std::nullopt;
    return draw_station_cards(*cards);
  }
  static void apply(Parts& p, const std::optional<StationCardsOutcome>& outcome) {
    apply_station_cards_outcome(p.feeds, outcome.value_or(StationCardsOutcome{}));
  }
};

}  // namespace gustline
