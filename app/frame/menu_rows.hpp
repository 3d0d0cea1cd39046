#pragma once
// The apply steps of the menu's chase, radio and sharing rows, and the file
// dialogs they and the pickers start: every dialog runs on the blocking pool,
// so while one is open the frame goes on (alerts are applied, spoken and
// sent); its answer reaches the slot or the toast list on a later frame.

#include <string>

#include "app/state/app.hpp"
#include "app/state/file_pick.hpp"
#include "app/state/picked_file.hpp"
#include "app/ui/menu_rows/chase_rows.hpp"
#include "app/ui/windows/csv_export.hpp"

namespace gustline {

// Starts the save dialog for `text` ("chase.gpx", "gpx"); the outcome is a
// toast: "<success_prefix>{path}" / "<failure_prefix>{}".
void save_text_via_dialog(App& app, std::string suggested_name, std::string extension, std::string text,
                          std::string failure_prefix, std::string success_prefix = "Saved to ");

// A table's "Save CSV…" (the save dialog off the frame, the file written
// whole; a failure is "CSV export failed: …") or "Copy CSV" (the clipboard).
void apply_csv_export(App& app, const CsvExportRequest& request);

void apply_chase_track_action(App& app, ChaseTrackAction action);
void apply_radio_row_outcome(App& app, const RadioRowOutcome& outcome);
void apply_share_fields_edit(Settings& settings, const ShareFieldsEdit& edit);
void apply_share_section_outcome(Settings& settings, const ShareSectionOutcome& outcome);
// Connect starts the gpsd reader (a loopback connect, answered at once) and
// turns chase mode on; with no gpsd only a warning is logged.
void apply_gps_row_action(App& app, GpsRowAction action);

// Once a frame: the dialogs' toasts.
void drain_dialog_toasts(App& app);

}  // namespace gustline
