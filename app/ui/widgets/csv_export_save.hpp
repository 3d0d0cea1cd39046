#pragma once
// What a table's CSV pair asked for, carried out on the record.

#include "app/ui/widgets/csv_export.hpp"

namespace gustline {

struct AppServices;

// A table's "Save CSV…" (the save dialog off the frame, the file written
// whole; a failure is "CSV export failed: …") or "Copy CSV" (the clipboard).
void apply_csv_export(AppServices& app, const CsvExportRequest& request);

}  // namespace gustline
