#pragma once
// The feature details card's own state: the details of the map feature last
// clicked (none: the card is closed), and the spotter a click on the map
// picked this frame, until the unit turns it into the card.

#include <optional>

#include "app/pane/feature_detail.hpp"
#include "dezova/feeds/reports/spotters.hpp"

namespace gustline {

struct FeatureDetailsState {
  std::optional<FeatureDetail> card;
  std::optional<dezova::Spotter> picked_spotter;
};

}  // namespace gustline
