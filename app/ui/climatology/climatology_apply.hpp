#pragma once
// The one writer of the record for the "Tornado climatology": its replies,
// taken every frame whether the page is open or not, and its outcome.

#include "app/ui/climatology/climatology_body.hpp"

namespace gustline {

struct AppAlerts;
struct AppServices;

// The track set (a point that waited for it gets its selection), then the
// county's warning history (a failure is logged, the last history kept).
void climatology_intake(AppAlerts& app);
// The CSV of the selection copied or saved through the dialog.
void apply_climatology_outcome(AppServices& app, const ClimatologyOutcome& outcome);

}  // namespace gustline
