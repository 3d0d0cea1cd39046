#pragma once
// The window's side of the cloud sync: the tokens, the sync bookkeeping,
// the status line, the pending sign-in and the current message channel, and
// the once-per-frame step that completes a sign-in, applies the tasks'
// messages and starts the periodic sync.
//
// Everything here runs on the window thread; the tasks it starts work on
// copies and report only through their channel.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/foreign_copy.hpp"
#include "app/settings/settings.hpp"
#include "app/sync/cloud.hpp"
#include "app/sync/settings_sync.hpp"
#include "app/sync/sign_in.hpp"
#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/runtime.hpp"

namespace gustline {

inline constexpr std::chrono::seconds kSyncPeriod{300};

struct CloudSession {
  std::optional<std::filesystem::path> config_dir;
  std::optional<Tokens> tokens;  // present: signed in
  SyncState sync_state;
  std::string status;
  CloudChannel messages;  // receiving end of the latest task
  std::optional<PendingSignIn> pending_sign_in;
  // The desktop opener's answer for the pending sign-in's link: none when
  // the browser took it, else why not. The status waits for it.
  std::shared_ptr<base::Channel<std::optional<std::string>>> sign_in_opened;
  std::optional<base::SysTime> last_sync_start;
  // Changes a pulled copy proposed that wait for the user's confirmation.
  std::vector<PendingConfirmation> pending_confirmations;
  // How the settings a pull or a confirmation changed are saved; empty: into
  // the config folder at once. The window hands them to its off-frame writer.
  std::function<void(const Settings&)> save_settings;
  // How the session's own files are written: each write (or removal) of a
  // file is handed over with the file it is for, so a writer per file keeps
  // their order and may drop all but the newest. Empty: at once. The window
  // hands them to off-frame writers.
  enum class StateFile { Tokens, SyncState };
  std::function<void(StateFile, std::function<void()>)> write_state;
};

// Where tasks run and what time it is (Unix time for token expiry and the
// bookkeeping, and the periodic trigger).
struct CloudTasks {
  base::Runtime& runtime;
  const base::Clock& clock;
  SignInOptions sign_in;
};

// Reads google-tokens.json and sync-state.json from the config folder.
CloudSession open_cloud_session(std::optional<std::filesystem::path> config_dir);

inline constexpr std::string_view kNoClientIdStatus = "Add your OAuth client id first (see docs/sync.md)";

// The sign-in action: starts the listener and gives the address to open in
// the browser, or an error (also shown in the status). A client id of white
// space alone starts nothing and asks for one.
base::Result<std::string> begin_sign_in(CloudSession& session, const Settings& settings,
                                        const CloudTasks& tasks);
// The status once the opener answered for the sign-in link.
std::string sign_in_opened_status(const std::optional<std::string>& error);
// Deletes the tokens file and forgets the tokens, the pending sign-in and
// the sync bookkeeping; closes the channel of a task still running, so its
// tokens cannot sign back in.
void sign_out(CloudSession& session);
// "Sync now" and the periodic trigger.
void start_settings_sync(CloudSession& session, const Settings& settings, const CloudTasks& tasks);

struct CloudFrameOutcome {
  bool settings_changed = false;  // replaced by a pulled copy, or sync switched on
  // Set when a pulled copy was applied: what it proposed that waits for confirmation.
  std::vector<PendingConfirmation> pending_confirmations;
};

// The per-frame step; never blocks.
CloudFrameOutcome cloud_frame_step(CloudSession& session, Settings& settings, const CloudTasks& tasks);

// Accepts one of the session's pending confirmations into the settings and saves them.
base::Status confirm_pending_change(CloudSession& session, Settings& settings, std::size_t index);
// Declines one: this machine's value stays, and the next push carries it.
void dismiss_pending_change(CloudSession& session, std::size_t index);

}  // namespace gustline
