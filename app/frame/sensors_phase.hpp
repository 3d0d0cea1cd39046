#pragma once
// The "Sensors" drawer page, open while the Sensors overlay is on: the
// nearest station's observations of the active radar's site. Closing the
// page turns the overlay off, which the settings autosave then records.

#include "app/state/app.hpp"

namespace gustline {

void sensors_window_phase(App& app);

}  // namespace gustline
