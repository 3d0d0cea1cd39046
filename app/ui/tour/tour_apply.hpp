#pragma once
// The one writer of the record for the guided tour: the button the card
// answered, then, while the tour stands at its second stop, the panel shown
// with its layers tab (the alert panel's switch off), where that stop points.

#include <optional>

#include "app/ui/tour/tour_body.hpp"

namespace gustline {

struct AppMapState;
struct AppUi;

void apply_tour_outcome(AppUi& app, AppMapState& map, const std::optional<TourOutcome>& outcome);

}  // namespace gustline
