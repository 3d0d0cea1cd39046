#pragma once
// The frame's share of the point windows: the Climatology tool's start,
// and the views of the "Forecast" popover, the "Point Sounding", "Forecast
// Discussion" and "Tropical products" windows read from the record for their
// draw.

#include "app/ui/point_windows/point_windows_body.hpp"
#include "base/clock.hpp"

namespace gustline {

struct App;

// Opens the Climatology window at the point: the warning history up to `now`'s
// day is asked for, and the tornado tracks within 40 km are selected at once
// when the database is loaded, or once its load (started here) lands.
void start_climatology_at(App& app, double lon, double lat, base::SysTime now);

// The discussion, tropical, sounding and forecast windows drawn from the
// record while open; what the user did waits for `apply_point_windows_outcome`.
PointWindowsOutcome draw_point_windows_window(App& app);

}  // namespace gustline
