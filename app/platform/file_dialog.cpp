#include "app/platform/file_dialog.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "app/platform/file_portal.hpp"
#include "app/platform/process.hpp"

namespace gustline {
namespace {

std::string file_dialog_filter_arg(const FileDialogFilter& filter) {
  std::string out = "--file-filter=" + filter.name + " |";
  for (const auto& e : filter.extensions) out += " *." + e;
  return out;
}

// The test seam's answer, when it is set.
std::optional<DialogAnswer> test_dialog_answer() {
  if (!std::getenv("GUSTLINE_TEST_REWRITE")) return std::nullopt;
  const char* answer = std::getenv("GUSTLINE_TEST_DIALOG_ANSWER");
  if (!answer) return std::nullopt;
  if (*answer == '\0') return DialogAnswer{std::optional<std::filesystem::path>{}};
  return DialogAnswer{std::optional<std::filesystem::path>{answer}};
}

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
  std::string path = run->output;
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  if (path.empty()) return std::optional<std::filesystem::path>{};
  return std::optional<std::filesystem::path>{path};
}

// The desktop's own chooser through its portal; where the desktop has none,
// zenity; neither: an error naming both.
DialogAnswer file_dialog_run(const PortalDialog& dialog, const std::vector<std::string>& zenity_args,
                             std::stop_token stop) {
  if (auto seam = test_dialog_answer()) return std::move(*seam);
  auto portal = run_portal_dialog(dialog, stop);
  if (portal) return portal;
  auto zenity = zenity_run(zenity_args, std::move(stop));
  if (zenity) return zenity;
  return base::fail(fmt::format("no file dialog: {}; zenity: {}", portal.error(), zenity.error()));
}

}  // namespace

std::vector<std::string> zenity_open_args(const FileDialogFilter& filter) {
  return {"--file-selection", file_dialog_filter_arg(filter)};
}

std::vector<std::string> zenity_save_args(std::string_view suggested_name, const FileDialogFilter& filter) {
  return {"--file-selection", "--save", "--confirm-overwrite", "--filename=" + std::string(suggested_name),
          file_dialog_filter_arg(filter)};
}

FileDialogFilter save_filter_for(std::string_view extension) {
  std::string name(extension);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return {name, {std::string(extension)}};
}

DialogAnswer run_open_dialog(const FileDialogFilter& filter, std::stop_token stop) {
  return file_dialog_run(PortalDialog{false, "Open " + filter.name, {}, filter}, zenity_open_args(filter),
                         std::move(stop));
}

DialogAnswer run_save_dialog(std::string_view suggested_name, const FileDialogFilter& filter,
                             std::stop_token stop) {
  // The test seam's answer may be a folder: the user took the suggested name in it.
  if (std::getenv("GUSTLINE_TEST_REWRITE"))
    if (const char* answer = std::getenv("GUSTLINE_TEST_DIALOG_ANSWER"); answer && *answer) {
      std::error_code ec;
      if (std::filesystem::is_directory(answer, ec))
        return std::optional<std::filesystem::path>{std::filesystem::path(answer) / suggested_name};
    }
  return file_dialog_run(PortalDialog{true, "Save " + filter.name, std::string(suggested_name), filter},
                         zenity_save_args(suggested_name, filter), std::move(stop));
}

}  // namespace gustline
