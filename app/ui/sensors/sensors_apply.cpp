/*
 * Turns the Sensors overlay off when the page reports its close, and otherwise changes nothing.
 */
#include "app/ui/sensors/sensors_apply.hpp"

#include "app/state/app_map.hpp"

namespace gustline {

void apply_sensors_outcome(AppMapState& app, const SensorsOutcome& outcome) {
  if (outcome.closed) overlay_on(app.overlays, OverlayKind::Sensors) = false;
}

}  // namespace gustline
