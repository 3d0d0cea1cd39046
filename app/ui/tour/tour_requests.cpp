/*
 * Forwards calls on UiState to the tour it holds; tour_at_step compares the raw step, and a closed
 * tour matches no step.
 */
#include "app/ui/tour/tour_state.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/unit_requests.hpp"

namespace gustline {

void add_tour_anchor(UiState& ui, std::size_t step, const TourAnchor& r) { add_tour_anchor(*ui.tour, step, r); }
void start_tour(UiState& ui) { start_tour(*ui.tour); }
bool tour_at_step(const UiState& ui, std::uint64_t step) { return ui.tour->open && ui.tour->step == step; }

}  // namespace gustline
