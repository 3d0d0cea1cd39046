#pragma once
// The settings sync: one document, "settings.json", in the cloud drive's
// application-data folder. Whichever side changed since the last successful
// run wins; when both changed, the synced copy wins.
//
// What travels is the settings' JSON value without the device-local keys
// and without the secrets, so a secret never leaves this machine and
// changing one never causes a push.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "app/settings/foreign_copy.hpp"
#include "app/settings/settings.hpp"
#include "app/sync/cloud.hpp"
#include "app/sync/sync_records.hpp"
#include "base/clock.hpp"
#include "base/json_value.hpp"
#include "base/result.hpp"

namespace gustline {

std::filesystem::path sync_state_path(const std::filesystem::path& config_dir);
// Failures are ignored: the state in memory stays right.
void save_sync_state(const std::filesystem::path& config_dir, const SyncState& state);
// The defaults when the file is missing or does not read.
SyncState load_sync_state(const std::filesystem::path& config_dir);

// SipHash-1-3 with zero keys over the value's compact text and one 0xFF byte.
std::uint64_t settings_value_hash(const base::json::Value& value);

// The value that travels: without the device-local and the secret keys.
// A key whose arriving value still waits for confirmation here travels with
// that value, so an unconfirmed change is not undone on the other machines.
base::Result<base::json::Value> synced_settings_value(const Settings& s,
                                                      std::span<const PendingConfirmation> pending = {});

inline constexpr std::string_view kSyncFileName = "settings.json";
inline constexpr std::string_view kSyncBoundary = "gustline-sync-boundary";

// Everything one run works on, copied when it starts.
struct SyncRun {
  Tokens tokens;
  std::string client_id;
  std::string client_secret;
  std::string settings_text;  // the synced document, pretty
  std::uint64_t hash_now = 0;
  std::string last_remote_modified;
  std::uint64_t last_local_hash = 0;
};

// The run's copies of the settings and the sync state, or the text of why
// the settings have no JSON value.
base::Result<SyncRun> prepare_sync_run(const Settings& s, const Tokens& tokens, const SyncState& state,
                                       std::span<const PendingConfirmation> pending = {});

enum class SyncAction { Create, Update, Pull, ConflictPull, UpToDate };
SyncAction decide_sync(bool remote_exists, bool remote_changed, bool local_changed);

// One run: refresh the access token when it is due, list, download, then
// push, pull, or nothing. Reports only through `sender`. Blocks: run it on
// the runtime.
void run_settings_sync(const CloudChannel& sender, SyncRun run, const base::Clock& clock);

}  // namespace gustline
