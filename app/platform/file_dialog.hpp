#pragma once
// The desktop's open and save dialogs: its file chooser portal
// (file_portal.hpp), else zenity run with an argument vector (no shell);
// blocking the caller: start them off the frame. Their answer is the chosen
// path, none when the user cancelled, or an error when neither could be run.
//
// Test seam: with GUSTLINE_TEST_REWRITE set, GUSTLINE_TEST_DIALOG_ANSWER
// answers instead of a dialog (empty: cancelled; a folder, to a save dialog:
// the suggested name in that folder).

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace gustline {

struct FileDialogFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

// zenity's arguments: --file-selection, the filter as "NAME | *.a *.b", and
// for a save --save --confirm-overwrite with the suggested file name.
std::vector<std::string> zenity_open_args(const FileDialogFilter& filter);
std::vector<std::string> zenity_save_args(std::string_view suggested_name, const FileDialogFilter& filter);

// The save filter of an extension: its name in capitals ("csv" -> "CSV").
FileDialogFilter save_filter_for(std::string_view extension);

using DialogAnswer = base::Result<std::optional<std::filesystem::path>>;
DialogAnswer run_open_dialog(const FileDialogFilter& filter, std::stop_token stop = {});
DialogAnswer run_save_dialog(std::string_view suggested_name, const FileDialogFilter& filter,
                             std::stop_token stop = {});

}  // namespace gustline
