#pragma once
// The desktop's file chooser portal (org.freedesktop.portal.FileChooser on
// the session bus): the dialog of the desktop itself, also inside a sandbox.
// Blocking the caller until the user answers: start it off the frame. An
// error when there is no bus or no portal on it, so the caller can fall back
// to another dialog program.

#include <chrono>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "app/platform/file_dialog.hpp"

namespace gustline {

struct PortalDialog {
  bool save = false;
  std::string title;
  std::string suggested_name;  // a save's proposed file name
  FileDialogFilter filter;
  std::filesystem::path start_folder;  // where the chooser opens; empty: its own choice
  // The user may leave a dialog open a long time; after this it is closed.
  std::chrono::seconds time_limit = std::chrono::hours(12);
};

// The chosen file, none when the user cancelled (or a stop or the time
// limit closed the dialog), or an error.
DialogAnswer run_portal_dialog(const PortalDialog& dialog, std::stop_token stop = {});

// The local path of a file:// URI ("%20" and the like decoded); none for
// another scheme, another host or a path holding a NUL.
std::optional<std::filesystem::path> path_of_file_uri(std::string_view uri);

}  // namespace gustline
