#pragma once
// The desktop's open and save dialogs: its file chooser portal
// (file_portal.hpp), else zenity run with an argument vector (no shell);
// blocking the caller: start them off the frame. Their answer is the chosen
// path, none when the user cancelled, or an error when neither could be run.
//
// A dialog starts in the folder of the last file chosen in one, while that
// folder is there, and otherwise in the user's home: never in the program's
// working folder, which a desktop start leaves anywhere.
//
// Test seam: with GUSTLINE_TEST_REWRITE set, GUSTLINE_TEST_DIALOG_ANSWER
// answers instead of a dialog (empty: cancelled; a folder, to a save dialog:
// the suggested name in that folder), and GUSTLINE_TEST_DIALOG_LOG names a
// file each dialog asked for gets a line in: "open|save<TAB>start folder".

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

// zenity's arguments: --file-selection, the filter as "NAME | *.a *.b", the
// start folder as --filename=FOLDER/ (with a save's suggested file name
// after the slash), and for a save --save --confirm-overwrite.
std::vector<std::string> zenity_open_args(const FileDialogFilter& filter, const std::filesystem::path& start_folder);
std::vector<std::string> zenity_save_args(std::string_view suggested_name, const FileDialogFilter& filter,
                                          const std::filesystem::path& start_folder);

// Where the next dialog starts: the last chosen file's folder while it is a
// folder, else the home folder ($HOME, else the account's), else none.
std::filesystem::path dialog_start_folder();
// Keeps the folder of a chosen file for the next dialog.
void remember_dialog_choice(const std::filesystem::path& chosen);

// The save filter of an extension: its name in capitals ("csv" -> "CSV").
FileDialogFilter save_filter_for(std::string_view extension);

using DialogAnswer = base::Result<std::optional<std::filesystem::path>>;
DialogAnswer run_open_dialog(const FileDialogFilter& filter, std::stop_token stop = {});
DialogAnswer run_save_dialog(std::string_view suggested_name, const FileDialogFilter& filter,
                             std::stop_token stop = {});

}  // namespace gustline
