#pragma once
// The settings window's own state, held by the record for the life of the
// program and never saved: the page shown, whether it is open, and the
// one-shot requests it hands the frame.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/state/cache_trim.hpp"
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

// The window's answer to the frame, besides its own flags.
struct SettingsWindowOutcome {
  AccountAction account = AccountAction::Nothing;
  std::optional<std::string> open_link;     // "Open sign-in page"
  std::optional<std::size_t> confirm_change;  // index into the pending changes
  std::optional<std::size_t> dismiss_change;
  // The Storage page: a row's "Clear" (its index in the results) and "Open".
  std::optional<std::size_t> clear_cache;
  std::optional<std::filesystem::path> open_folder;
  // The Palettes page's "Browse…": the moment code the picked file is for.
  std::optional<std::string> browse_palette;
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
};

}  // namespace gustline
