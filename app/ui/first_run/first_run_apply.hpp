#pragma once
// The one writer of the record for the first-run guide: the fix of the
// position lookup, what the page answered, and the finish (setup done and
// saved, the active pane on the site, the "Nearest radar" toast, the tour).

#include <optional>

#include "app/platform/instant.hpp"
#include "app/ui/first_run/first_run_body.hpp"

namespace gustline {

struct AppServices;
struct AppSettings;
struct AppMapState;
struct AppUi;

// At most one fix a frame while the guide is open: its nearest NEXRAD site
// becomes the default and the guide finishes on it.
void take_first_run_fix(AppUi& app, AppMapState& map, AppSettings& settings, AppServices& services,
                        Instant now);

// A row picked is the default site at once; "Use my location" connects to
// gpsd on the guide's port (no daemon: the guide says so); a choice finishes
// on the default site (with the tour when asked); a close without one only
// shuts the guide. A guide shut by any way counts as done and is saved.
void apply_first_run_outcome(AppUi& app, AppMapState& map, AppSettings& settings, AppServices& services,
                             const std::optional<FirstRunOutcome>& outcome, Instant now);

}  // namespace gustline
