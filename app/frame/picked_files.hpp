#pragma once
// The frame's step for a file picked in a dialog (app/state/picked_file):
// a settings bundle imported, a palette chosen for a product or the editor,
// a marker icon copied in, a custom alert sound, a GPX track for the replay.
// Every outcome leaves a toast or a log line.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/state/picked_file.hpp"
#include "base/result.hpp"

namespace gustline {

struct AppServices;
struct AppSettings;
struct AppUi;

// Files handed over by a dialog are read whole: only regular files (a named
// pipe would block the reader) and at most this many bytes.
inline constexpr std::uint64_t kPickedFileMaxBytes = 64ull << 20;
base::Result<std::string> read_picked_file(const std::filesystem::path& path,
                                           std::uint64_t max_bytes = kPickedFileMaxBytes);

// A name that stays inside the folder it is joined to: not empty, no "/",
// "\\" or NUL, and not "." or "..".
bool is_plain_file_name(std::string_view name);

struct PickFolders {
  std::optional<std::filesystem::path> colortables;
  std::optional<std::filesystem::path> marker_icons;
};
// colortables_dir() and marker_icon_folder().
PickFolders user_pick_folders();

// Carries out one request on the record. An import that copies files in (a
// settings bundle and its palettes, a marker icon) reads and writes them off
// the frame, on the record's file writer, and changes the settings once its
// answer is taken (at once when the write ran in this step).
void carry_out_picked_file(AppUi& app, AppSettings& settings, AppServices& services, const PickedFile& picked,
                           const PickFolders& folders);

// Once a frame: the imports' answers, then the slot's request, if any,
// carried out with the user's folders.
void take_picked_file(AppUi& app, AppSettings& settings, AppServices& services);
// The answers of the imports whose files are written.
void take_picked_file_answers(AppUi& app, AppSettings& settings, AppServices& services);

}  // namespace gustline
