#pragma once
// The one writer of the record for the Sensors page: its close turns the
// Sensors overlay off, which the settings autosave then records.

#include "app/ui/sensors/sensors_body.hpp"

namespace gustline {

struct AppMapState;

void apply_sensors_outcome(AppMapState& app, const SensorsOutcome& outcome);

}  // namespace gustline
