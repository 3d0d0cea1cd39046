#pragma once
// The file dialogs the windows and pickers start: every dialog runs on the
// blocking pool, so while one is open the frame goes on (alerts are applied,
// spoken and sent); its answer reaches the slot or the toast list on a later
// frame.

#include <string>

#include "app/state/file_pick.hpp"
#include "app/state/picked_file.hpp"

namespace gustline {

struct AppServices;

// Starts the save dialog for `text` ("chase.gpx", "gpx"); the outcome is a
// toast: "<success_prefix>{path}" / "<failure_prefix>{}".
void save_text_via_dialog(AppServices& app, std::string suggested_name, std::string extension, std::string text,
                          std::string failure_prefix, std::string success_prefix = "Saved to ");

}  // namespace gustline
