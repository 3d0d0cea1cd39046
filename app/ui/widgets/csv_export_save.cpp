/*
 * Sends a finished CSV text to the save dialog or the clipboard, as the request's save flag says.
 */
#include "app/ui/widgets/csv_export_save.hpp"

#include <imgui.h>

#include "app/state/file_dialogs.hpp"

namespace gustline {

void apply_csv_export(AppServices& app, const CsvExportRequest& request) {
  if (request.save)
    save_text_via_dialog(app, request.file_name, "csv", request.text, "CSV export failed: ");
  else
    ImGui::SetClipboardText(request.text.c_str());
}

}  // namespace gustline
