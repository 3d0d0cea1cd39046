#pragma once
// What the chrome learns of the alerts in the active pane's view each frame:
// how many there are and the gravest impact level among them.

#include <cstdint>
#include <utility>

namespace gustline {

struct AppAlerts;
struct AppMapState;

// Over the record's warnings in the active pane's view; (0, 0) for none.
std::pair<std::uint64_t, std::uint8_t> highest_alert_level_in_view(const AppAlerts& alerts,
                                                                   const AppMapState& map);

}  // namespace gustline
