#pragma once
// The settings window's own state, held by the record for the life of the
// program and never saved: the page shown, whether it is open, and the
// one-shot requests it hands the frame; and what the window answers.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/enums.hpp"
#include "app/settings/records.hpp"
#include "app/settings/settings.hpp"
#include "app/tiles/cache_trim.hpp"
#include "app/tasks/off_frame.hpp"
#include "base/channel.hpp"

namespace gustline {

enum class SettingsPage : std::uint8_t { General, Palettes, Units, Basemaps, Alerts, Hotkeys, Sync, Storage };
inline constexpr std::size_t kSettingsPageCount = 8;

// What the Sync page asks of the frame, once, after the window is drawn.
enum class AccountAction : std::uint8_t { SignIn = 0, SignOut = 1, SyncNow = 2, Nothing = 255 };

// The cloud session as the Sync page shows it, built by the frame.
struct SyncStatusView {
  std::string status;
  std::optional<std::string> pending_link;  // a sign-in waiting for the browser
  std::int64_t last_sync = 0;               // Unix seconds; 0 or less: none yet
  bool signed_in = false;
  // Changes a pulled copy proposed that would run or play something: the
  // key and what would run, one line each.
  std::vector<std::string> pending_changes;
};

// What the Alerts page asks of the frame: hear a sound, pick a sound file
// for a row (its caption), download the stock voice.
struct AlertsPageOutcome {
  std::optional<AlertSound> preview;
  float preview_volume = 0.0f;
  std::optional<std::string> pick_sound_for;
  bool download_voice = false;
};

// What the pages changed in the settings: the numbers of the keys changed
// (in the key table's order) and the window's working copy holding their new
// values. Only those keys are written back, so a key another step changed in
// the same frame keeps that change.
struct SettingsEdit {
  std::vector<std::size_t> keys;
  Settings values;
};

// The window's answer to the frame, besides its own flags.
struct SettingsWindowOutcome {
  std::optional<SettingsEdit> edit;
  // The stock voice found on disk while the Alerts page shows an empty voice field.
  std::optional<std::filesystem::path> found_voice;
  AccountAction account = AccountAction::Nothing;
  std::optional<std::string> open_link;     // "Open sign-in page"
  std::optional<std::size_t> confirm_change;  // index into the pending changes
  std::optional<std::size_t> dismiss_change;
  // The Storage page: a row's "Clear" (its index in the results) and "Open".
  std::optional<std::size_t> clear_cache;
  std::optional<std::filesystem::path> open_folder;
  // The Palettes page's "Browse…": the moment code the picked file is for.
  std::optional<std::string> browse_palette;
  AlertsPageOutcome alerts;
};

using CacheUsageChannel = std::shared_ptr<base::Channel<std::vector<CacheUsageRow>>>;

struct SettingsWindowState {
  bool open = false;
  bool was_open = false;
  bool setup_again_requested = false;
  bool tour_requested = false;
  SettingsPage page = SettingsPage::General;
  // The Storage page's last measurement (none: measuring) and the channel of
  // the measurement or clearing still running.
  std::optional<std::vector<CacheUsageRow>> cache_results;
  CacheUsageChannel cache_receiver;
  // The colour-table files of the folder (sorted) and whether the folder was
  // listed since the window last opened.
  std::vector<std::string> palette_files;
  bool palettes_scanned = false;
  // The listing of the folder on the runtime, and the check there of whether
  // the stock voice has arrived (answered with its path when it has).
  OffFrameJob<std::shared_ptr<const std::vector<std::string>>> palette_listing;
  OffFrameJob<std::optional<std::filesystem::path>> voice_model_check;
  // The Hotkeys page: the filter, the action waiting for its key, the action
  // that lost its key at the last capture; and, published by the frame after
  // the window, whether a capture is pending (the key matcher then rests).
  std::string binding_filter;
  std::optional<BindingAction> capture;
  std::optional<std::string> conflict_note;
  bool capturing_key = false;
};

// The open flag of `WindowKind::Settings` (none for another kind): every way
// that opens a window by its kind sets it.
inline bool* window_flag(SettingsWindowState& s, WindowKind kind) {
  return kind == WindowKind::Settings ? &s.open : nullptr;
}

}  // namespace gustline
