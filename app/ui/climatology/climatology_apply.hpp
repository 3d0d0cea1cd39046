#pragma once
// The one writer of the record for the "Tornado climatology": its replies,
// taken every frame whether the page is open or not, and its outcome.

#include "app/ui/climatology/climatology_body.hpp"
#include "base/clock.hpp"

namespace gustline {

struct AppUi;
struct AppServices;

// The track set (a point that waited for it gets its selection), then the
// county's warning history (a failure is logged, the last history kept).
void climatology_intake(AppUi& ui);

// Opens the window at the point: the warning history up to `now`'s day is
// asked for, and the tornado tracks within 40 km are selected at once when
// the database is loaded, or once its load (started here) lands.
void start_climatology_at(AppUi& ui, const AppServices& services, double lon, double lat, base::SysTime now);
// The CSV of the selection copied or saved through the dialog.
void apply_climatology_outcome(AppServices& app, const ClimatologyOutcome& outcome);

}  // namespace gustline
