/*
 * Asks the user for one path and remembers its folder for the next dialog. Each run picks a start
 * folder, builds the same request twice, as a PortalDialog and as zenity arguments, and hands both
 * to file_dialog_run. That tries the test seam, the portal and zenity in turn, and stores the
 * folder of whatever was chosen. The remembered folder is the one piece of state shared between
 * calls and is guarded by a mutex.
 */
#include "app/platform/file_dialog.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>

#include <fmt/format.h>

#include "app/platform/file_portal.hpp"
#include "app/platform/process.hpp"

namespace gustline {
namespace {

// A filter named CSV with the extension csv gives "--file-filter=CSV | *.csv"; further extensions
// follow, separated by spaces.
std::string file_dialog_filter_arg(const FileDialogFilter& filter) {
  std::string out = "--file-filter=" + filter.name + " |";
  for (const auto& e : filter.extensions) out += " *." + e;
  return out;
}

// The folder is read and written only with the mutex held, since dialogs may run on different
// threads. It is empty until a choice has been remembered.
struct LastFolder {
  std::mutex mutex;
  std::filesystem::path folder;
};

LastFolder& last_folder() {
  static LastFolder last;
  return last;
}

// HOME counts only when it is set, not empty and absolute; otherwise the account record is asked.
// An empty path means neither gave a folder, and the dialogs then get no start folder.
std::filesystem::path home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home && std::filesystem::path(home).is_absolute())
    return home;
  if (const passwd* account = getpwuid(getuid()); account && account->pw_dir && *account->pw_dir)
    return account->pw_dir;
  return {};
}

// The start folder as zenity takes it: a path ending in a slash is a folder
// to open in, a file name after it the save's proposal.
std::string zenity_filename_arg(const std::filesystem::path& start_folder, std::string_view name) {
  // With no folder the bare name is passed. Otherwise /data and a.csv give
  // "--filename=/data/a.csv", and /data with an empty name gives "--filename=/data/".
  if (start_folder.empty()) return "--filename=" + std::string(name);
  std::string folder = start_folder.string();
  if (!folder.ends_with('/')) folder += '/';
  return "--filename=" + folder + std::string(name);
}

// The test seam's record of what a dialog was asked for.
void log_test_dialog(bool save, const std::filesystem::path& start_folder) {
  if (!std::getenv("GUSTLINE_TEST_REWRITE")) return;
  const char* log = std::getenv("GUSTLINE_TEST_DIALOG_LOG");
  if (!log || !*log) return;
  std::ofstream(log, std::ios::app) << (save ? "save" : "open") << '\t' << start_folder.string() << '\n';
}

// The test seam's answer, when it is set.
std::optional<DialogAnswer> test_dialog_answer() {
  if (!std::getenv("GUSTLINE_TEST_REWRITE")) return std::nullopt;
  const char* answer = std::getenv("GUSTLINE_TEST_DIALOG_ANSWER");
  if (!answer) return std::nullopt;
  // The outer optional says whether the seam answers at all, the inner one whether a path was
  // chosen. An empty variable is thus a cancelled dialog, while an unset one lets the real dialogs
  // run.
  if (*answer == '\0') return DialogAnswer{std::optional<std::filesystem::path>{}};
  return DialogAnswer{std::optional<std::filesystem::path>{answer}};
}

// Turns the way zenity ended into an answer. A stop, the time limit, a signal or exit code 1
// counts as cancelled; another nonzero code, or a process that could not be run, is an error.
base::Result<std::optional<std::filesystem::path>> zenity_run(const std::vector<std::string>& args,
                                                               std::stop_token stop) {
  BoundedRunOptions options;
  // The user may leave a dialog open for a long time; a stop ends it.
  options.time_limit = std::chrono::hours(12);
  options.output_limit = 64u << 10;
  options.stop = std::move(stop);
  auto run = run_bounded_process("zenity", args, options);
  if (!run) return base::fail(run.error().text);
  if (run->stopped || run->timed_out) return std::optional<std::filesystem::path>{};
  if (run->status.signal != 0 || run->status.exit_code == 1) return std::optional<std::filesystem::path>{};
  if (run->status.exit_code != 0) return base::fail(fmt::format("the file dialog failed: {}", run->error));
  // zenity ends the path with a newline, which is not part of the file name. Nothing left after
  // trimming counts as cancelled.
  std::string path = run->output;
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  if (path.empty()) return std::optional<std::filesystem::path>{};
  return std::optional<std::filesystem::path>{path};
}

// The desktop's own chooser through its portal; where the desktop has none,
// zenity; neither: an error naming both.
DialogAnswer ask_file_dialog(const PortalDialog& dialog, const std::vector<std::string>& zenity_args,
                             std::stop_token stop) {
  log_test_dialog(dialog.save, dialog.start_folder);
  if (auto seam = test_dialog_answer()) return std::move(*seam);
  // The stop token is copied here because zenity may still need it afterwards.
  auto portal = run_portal_dialog(dialog, stop);
  // A cancelled portal dialog is a successful result holding no path, so it returns here and the
  // user is not asked again by zenity. Only an error moves on.
  if (portal) return portal;
  auto zenity = zenity_run(zenity_args, std::move(stop));
  if (zenity) return zenity;
  return base::fail(fmt::format("no file dialog: {}; zenity: {}", portal.error(), zenity.error()));
}

DialogAnswer file_dialog_run(const PortalDialog& dialog, const std::vector<std::string>& zenity_args,
                             std::stop_token stop) {
  DialogAnswer answer = ask_file_dialog(dialog, zenity_args, std::move(stop));
  // The first test is for an error, the second for a cancelled dialog; only a real path changes
  // the remembered folder.
  if (answer && *answer) remember_dialog_choice(**answer);
  return answer;
}

}  // namespace

std::vector<std::string> zenity_open_args(const FileDialogFilter& filter, const std::filesystem::path& start_folder) {
  std::vector<std::string> args{"--file-selection"};
  if (!start_folder.empty()) args.push_back(zenity_filename_arg(start_folder, ""));
  args.push_back(file_dialog_filter_arg(filter));
  return args;
}

std::vector<std::string> zenity_save_args(std::string_view suggested_name, const FileDialogFilter& filter,
                                          const std::filesystem::path& start_folder) {
  return {"--file-selection", "--save", "--confirm-overwrite", zenity_filename_arg(start_folder, suggested_name),
          file_dialog_filter_arg(filter)};
}

std::filesystem::path dialog_start_folder() {
  {
    auto& last = last_folder();
    std::lock_guard lock(last.mutex);
    // The error code overload keeps a vanished or unreadable folder from throwing; it just falls
    // through to the home folder. The stored value stays, so it is used again once the folder is
    // back.
    std::error_code ec;
    if (!last.folder.empty() && std::filesystem::is_directory(last.folder, ec)) return last.folder;
  }
  return home_folder();
}

void remember_dialog_choice(const std::filesystem::path& chosen) {
  const auto folder = chosen.parent_path();
  // A bare file name has no parent, and a relative one would depend on the working folder, so
  // neither replaces what is remembered.
  if (folder.empty() || !folder.is_absolute()) return;
  auto& last = last_folder();
  std::lock_guard lock(last.mutex);
  last.folder = folder;
}

FileDialogFilter save_filter_for(std::string_view extension) {
  std::string name(extension);
  // Only ASCII letters change; digits and other bytes stay as they are.
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return {name, {std::string(extension)}};
}

DialogAnswer run_open_dialog(const FileDialogFilter& filter, std::stop_token stop) {
  const auto start = dialog_start_folder();
  return file_dialog_run(PortalDialog{false, "Open " + filter.name, {}, filter, start},
                         zenity_open_args(filter, start), std::move(stop));
}

DialogAnswer run_save_dialog(std::string_view suggested_name, const FileDialogFilter& filter,
                             std::stop_token stop) {
  const auto start = dialog_start_folder();
  // The test seam's answer may be a folder: the user took the suggested name in it.
  if (std::getenv("GUSTLINE_TEST_REWRITE"))
    if (const char* answer = std::getenv("GUSTLINE_TEST_DIALOG_ANSWER"); answer && *answer) {
      std::error_code ec;
      if (std::filesystem::is_directory(answer, ec)) {
        // This branch returns without going through file_dialog_run, so it has to write the log
        // line and remember the choice itself.
        log_test_dialog(true, start);
        const auto chosen = std::filesystem::path(answer) / suggested_name;
        remember_dialog_choice(chosen);
        return std::optional<std::filesystem::path>{chosen};
      }
    }
  return file_dialog_run(PortalDialog{true, "Save " + filter.name, std::string(suggested_name), filter, start},
                         zenity_save_args(suggested_name, filter, start), std::move(stop));
}

}  // namespace gustline
