#pragma once
// The settings window's work off the frame: the Storage page's measuring
// and clearing on the blocking pool, the colour-table folder's listing and
// the check for the stock voice, each started from the frame and answered
// into the window's state on a later frame.

#include <cstddef>
#include <filesystem>
#include <optional>

#include "app/tasks/off_frame.hpp"
#include "app/tiles/cache_trim.hpp"
#include "app/ui/settings_window/settings_window_state.hpp"

namespace gustline {

// What the work needs of the record, read by the frame.
struct SettingsWorkInput {
  OffFrameRunner runner;
  std::optional<std::filesystem::path> cache_root;  // the cache folder (none: nothing to clear)
  CacheCaps caps;
  std::optional<std::filesystem::path> palette_folder;  // the colour-table folder
  bool voice_field_empty = false;                       // the Alerts page may fill it
};

// Once a frame while the window is open: an opening measures the caches and
// lists the folder afresh; a finished measurement is taken in and a new one
// started while the Storage page shows none; the folder is listed while
// `palettes_scanned` is clear; while the Alerts page shows an empty voice
// field, whether the stock voice is there is asked, one check at a time.
// Returns the voice found, for the apply step to fill the field with.
std::optional<std::filesystem::path> settings_window_work(SettingsWindowState& state,
                                                          const SettingsWorkInput& in);

// A Storage row's "Clear": the folder cleared on the blocking pool (gigabytes
// may go), then the caches measured again. A row the results do not hold,
// or no cache folder or runtime, starts nothing.
void start_cache_clear(SettingsWindowState& state, std::size_t row, const SettingsWorkInput& in);

}  // namespace gustline
