#pragma once
// The one writer of the record for the radar site dialog: the preset star,
// then no site, the home site or the picked one for the active pane, which
// closes the dialog.

#include "app/platform/instant.hpp"
#include "app/ui/site_dialog/site_dialog_body.hpp"

namespace gustline {

struct AppMapState;
struct AppSettings;
struct AppUi;

// The presets toggle first, then one of: no site, the home site (only a site
// the tables know; otherwise an error toast at `now`), the picked site. A
// pane change closes the dialog.
void apply_site_dialog_outcome(AppUi& app, AppMapState& map, AppSettings& settings,
                               const SiteDialogOutcome& outcome, Instant now);

}  // namespace gustline
