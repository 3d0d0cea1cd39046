/*
 * Lets other code show, close or queue a card through UiState alone. A picked spotter is merely
 * stored here, a later pick replacing an earlier one, until take_picked_spotter builds its card.
 */
#include <utility>

#include "app/ui/feature_details/feature_details_state.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/unit_requests.hpp"

namespace gustline {

void show_feature_card(UiState& ui, FeatureDetail detail) { ui.feature_details->card = std::move(detail); }
void close_feature_card(UiState& ui) { ui.feature_details->card.reset(); }
void pick_spotter(UiState& ui, const dezova::Spotter& spotter) { ui.feature_details->picked_spotter = spotter; }

}  // namespace gustline
