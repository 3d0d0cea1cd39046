#pragma once
// The settings' part of the application record: the record the UI edits and
// the copy last written, with the save check's clock (app/state/settings_copy).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/foreign_copy.hpp"
#include "app/settings/settings.hpp"
#include "app/platform/instant.hpp"
#include "app/state/settings_saves.hpp"

namespace gustline {

struct AppSettings {
  Settings settings;
  Settings saved_settings;  // as last written; compared with `settings`
  std::optional<Instant> last_settings_check;
  std::optional<Instant> settings_save_retry_at;  // after a failed write
  // Every write of the settings file, off the frame thread.
  SettingsSaves settings_saves;
  // The cloud session's files (its tokens, its sync state), one writer each,
  // off the frame thread too.
  std::array<OffFrameWriter, 2> cloud_file_writers;
  // How a settings file that did not read whole was read, until dismissed.
  std::optional<std::string> settings_read_notice;
  // Why the last write failed and where the settings stay unsaved, until a
  // write succeeds.
  std::optional<std::string> settings_save_failure;
  // Toasts that wait for the answer of a write: the one the user asked for
  // by name (a workspace saved) says whether it reached the file.
  struct SaveToast {
    std::uint64_t number = 0;  // the write's request number
    std::string saved, failed;
  };
  std::vector<SaveToast> settings_save_toasts;
  // What an imported bundle would run or play here, until the user confirms it.
  std::vector<PendingConfirmation> pending_confirmations;
};

}  // namespace gustline
