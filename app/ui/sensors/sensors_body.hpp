#pragma once
// The "Sensors" drawer page: the nearest station's readings as the view
// worked them out. The page stands for the Sensors overlay switch, a part of
// the record, so its close comes back as an outcome rather than a flag here.

#include "app/ui/sensors/sensors_view.hpp"

namespace gustline {

struct DrawerState;

inline constexpr const char* kSensorsTitle = "Sensors";
inline constexpr float kSensorsWidth = 380;

struct SensorsOutcome {
  bool closed = false;  // the page's close: the Sensors overlay goes off
};

// The page in the side drawer, 380 wide, with the body in it.
SensorsOutcome draw_sensors_page(DrawerState& drawer, const SensorsView& view);

// The window's content (inside the drawer page).
void show_sensors_body(const SensorsView& view);

}  // namespace gustline
