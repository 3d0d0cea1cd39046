#pragma once
// The apply steps of the menu's chase, radio and sharing rows (their file
// dialogs are app/state/file_dialogs), and the dialogs' toasts.

#include <string>

#include "app/state/file_dialogs.hpp"
#include "app/state/picked_file.hpp"
#include "app/ui/widgets/chase_rows.hpp"
#include "app/ui/widgets/csv_export_save.hpp"

namespace gustline {

struct AppAlerts;
struct AppMapState;
struct AppServices;
struct AppSettings;
struct AppUi;

void apply_chase_track_action(AppMapState& map, AppServices& services, ChaseTrackAction action);
void apply_radio_row_outcome(AppUi& app, AppSettings& settings, AppAlerts& alerts,
                             const RadioRowOutcome& outcome);
void apply_share_fields_edit(Settings& settings, const ShareFieldsEdit& edit);
void apply_share_section_outcome(Settings& settings, const ShareSectionOutcome& outcome);
// Connect starts the gpsd reader (a loopback connect, answered at once) and
// turns chase mode on; with no gpsd only a warning is logged.
void apply_gps_row_action(AppMapState& map, GpsRowAction action);

// Once a frame: the dialogs' toasts.
void drain_dialog_toasts(AppUi& app, AppServices& services);

}  // namespace gustline
