/*
 * The answer is applied before the step is tested, so a "Next" at step 0 opens the panel in the
 * same call, and every call repeats it while step 1 lasts.
 */
#include "app/ui/tour/tour_apply.hpp"

#include "app/state/app_map.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/panel_front.hpp"

namespace gustline {

void apply_tour_outcome(AppUi& app, AppMapState& map, const std::optional<TourOutcome>& outcome) {
  auto& tour = app.ui->tour;
  if (outcome) apply_tour_action(tour, outcome->action);
  if (tour->open && tour->step == 1) {
    keep_panel_open(*app.ui);
    overlay_on(map.overlays, OverlayKind::AlertPanel) = false;
  }
}

}  // namespace gustline
