/*
 * Keeps the window's CloudSession in step with the background sign-in and sync tasks. A sign-in
 * goes from begin_sign_in, which stores a PendingSignIn, to cloud_frame_step, which picks up the
 * code and spawns its exchange; the tokens come back as a NewTokens message and start the first
 * sync. apply_message turns what tasks send into changes of the session and the settings. Each
 * spawned task gets a new channel, which cuts off the task before it. cloud_frame_step must be
 * called repeatedly, since messages are applied nowhere else.
 */
#include "app/sync/session.hpp"

#include <utility>

#include "app/settings/read_value.hpp"
#include "app/settings/settings_file.hpp"
#include "app/settings/settings_json.hpp"
#include "base/json_value.hpp"

namespace gustline {
namespace {

namespace json = base::json;
namespace msg = cloud_sync_message;

// Also serves as a marker: when Pulled follows Conflict, apply_message compares the status with
// this text and leaves it standing. The "Syncing…" of the next run clears it.
constexpr std::string_view kConflictStatus = "Kept the synced copy (both sides had edits)";

std::string session_trimmed(std::string_view s) {
  constexpr std::string_view ws = " \t\n\r\f\v";
  const auto first = s.find_first_not_of(ws);
  // White space alone gives an empty string, which begin_sign_in relies on to ask for a client id.
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(ws) - first + 1));
}

// A fresh channel whose receiving end replaces the session's; the old one
// is closed, so whatever its task still sends is dropped.
CloudChannel replace_channel(CloudSession& session) {
  // The old task shares ownership of its channel, so dropping this pointer alone would leave the
  // channel open.
  if (session.messages) session.messages->close();
  session.messages = new_cloud_channel();
  return session.messages;
}

// With neither a save function nor a config folder the change stays in memory only.
void save_session_settings(const CloudSession& session, const Settings& settings) {
  if (session.save_settings)
    session.save_settings(settings);
  else if (session.config_dir)
    save_settings_in(*session.config_dir, settings);
}

// write must own what it uses, because a writer may run it after this call has returned. That is
// why the callers capture the folder and the data by value.
void write_session_file(const CloudSession& session, CloudSession::StateFile file, std::function<void()> write) {
  if (session.write_state)
    session.write_state(file, std::move(write));
  else
    write();
}

void save_state(const CloudSession& session) {
  if (!session.config_dir) return;
  write_session_file(session, CloudSession::StateFile::SyncState,
                     [dir = *session.config_dir, state = session.sync_state] { save_sync_state(dir, state); });
}

// session.tokens must be set before the call: it is dereferenced here without a test.
void save_tokens(const CloudSession& session) {
  if (!session.config_dir) return;
  write_session_file(session, CloudSession::StateFile::Tokens,
                     [dir = *session.config_dir, tokens = *session.tokens] { save_google_tokens(dir, tokens); });
}

// The pulled copy with this machine's device-local keys and secrets, and
// the keys that would run something held back for confirmation.
base::Result<AdoptedSettings> adopt_pulled(const Settings& current, std::string_view text) {
  // current is only read, and a step that fails returns before the caller has replaced its
  // settings, so a pulled copy is adopted whole or not at all. The local keys are merged in as
  // JSON, before the conversion, so the result is checked as one complete set of settings.
  auto local = settings_to_json_value(current);
  if (!local) return base::fail(local.error());
  auto remote = json::parse_document(text);
  if (!remote) return base::fail(remote.error().text());
  auto merged = carry_device_local_keys(*local, std::move(*remote));
  if (!merged) return base::fail(merged.error());
  auto incoming = settings_from_json_value(std::move(*merged));
  if (!incoming) return base::fail(incoming.error().text());
  return adopt_foreign_settings(current, std::move(*incoming));
}

void apply_message(CloudSession& session, Settings& settings, const CloudTasks& tasks, CloudSyncMessage m,
                   CloudFrameOutcome& out) {
  const std::int64_t now = unix_seconds(tasks.clock);
  if (auto* t = std::get_if<msg::NewTokens>(&m)) {
    // Read before the tokens are stored; afterwards a first sign-in could not be told from a
    // running sync, which also sends NewTokens.
    const bool signing_in = !session.tokens;
    session.tokens = std::move(t->tokens);
    // Only the window writes the tokens file, so a sign-out (which closes
    // the channel) cannot be undone by a task that was still running.
    save_tokens(session);
    // Tokens from a running sync end here. Going on would start another run, which would send
    // NewTokens again, and so on without end.
    if (!signing_in) return;
    session.pending_sign_in.reset();
    settings.sync_enabled = true;
    out.settings_changed = true;
    session.status = "Signed in";
    start_settings_sync(session, settings, tasks);
  } else if (auto* p = std::get_if<msg::Pulled>(&m)) {
    auto adopted = adopt_pulled(settings, p->settings_text);
    // The bookkeeping stays as it was, so the next run still sees this remote copy as changed and
    // pulls it again.
    if (!adopted) {
      session.status = "Sync failed: " + adopted.error();
      return;
    }
    settings = std::move(adopted->settings);
    save_session_settings(session, settings);
    // Copied, because the same list also goes into the outcome below. It replaces whatever still
    // waited from an earlier pull.
    session.pending_confirmations = adopted->pending;
    // Hashed with the pending proposals put in, just as prepare_sync_run does it. Hashing the
    // settings alone would make the next run take the held-back keys for a local edit and push.
    const auto value = synced_settings_value(settings, session.pending_confirmations);
    session.sync_state = SyncState{p->remote_modified, value ? settings_value_hash(*value) : 0, now};
    save_state(session);
    if (session.status != kConflictStatus) session.status = "Settings pulled from Drive";
    out.pending_confirmations = std::move(adopted->pending);
    out.settings_changed = true;
  } else if (auto* pushed = std::get_if<msg::Pushed>(&m)) {
    // local_hash was taken when the run was prepared, not now, so an edit made while the push was
    // under way still differs from it and goes out with the next run.
    session.sync_state = SyncState{pushed->remote_modified, pushed->local_hash, now};
    save_state(session);
    session.status = "Settings pushed to Drive";
  } else if (std::holds_alternative<msg::Conflict>(m)) {
    session.status = kConflictStatus;
  } else if (std::holds_alternative<msg::UpToDate>(m)) {
    // Only the time moves: this answer means the stored remote time and hash already matched.
    session.sync_state.last_sync = now;
    save_state(session);
    session.status = "Up to date";
  } else if (auto* f = std::get_if<msg::Failed>(&m)) {
    session.status = "Sync failed: " + f->text;
  }
}

}  // namespace

CloudSession open_cloud_session(std::optional<std::filesystem::path> config_dir) {
  CloudSession s;
  s.config_dir = std::move(config_dir);
  // A tokens file that reads makes the session signed in. last_sync_start is still empty, so with
  // sync enabled the first frame step starts a run at once.
  if (s.config_dir) {
    s.tokens = load_google_tokens(*s.config_dir);
    s.sync_state = load_sync_state(*s.config_dir);
  }
  return s;
}

base::Result<std::string> begin_sign_in(CloudSession& session, const Settings& settings,
                                        const CloudTasks& tasks) {
  const std::string client_id = session_trimmed(settings.sync_client_id);
  if (client_id.empty()) {
    session.status = std::string(kNoClientIdStatus);
    return base::fail(std::string(kNoClientIdStatus));
  }
  auto pending = start_google_sign_in(client_id, tasks.sign_in);
  if (!pending) {
    session.status = "Sign-in failed: " + pending.error();
    return base::fail(pending.error());
  }
  // Copied out before pending is moved into the session.
  std::string url = pending->auth_url;
  // Replaces a sign-in that was still waiting; its result is then no longer polled.
  session.pending_sign_in = std::move(*pending);
  session.status = "Waiting for the browser…";
  return url;
}

std::string sign_in_opened_status(const std::optional<std::string>& error) {
  if (error) return "Open the sign-in link below (" + *error + ")";
  return "Finish in the browser window that just opened\u2026";
}

void sign_out(CloudSession& session) {
  // A sync or code exchange still running must not sign back in: what it
  // sends from now on is dropped.
  if (session.messages) session.messages->close();
  // Messages already queued go too; a NewTokens left there could otherwise sign the session in
  // again on the next frame.
  session.messages.reset();
  // The removal takes the same path as the saves, so a writer that keeps the order of one file
  // cannot put a waiting save after it.
  if (session.config_dir)
    write_session_file(session, CloudSession::StateFile::Tokens,
                       [dir = *session.config_dir] { delete_google_tokens(dir); });
  // sync_enabled is left alone: the periodic trigger also asks for tokens, so no run starts until
  // the next sign-in.
  session.tokens.reset();
  session.pending_sign_in.reset();
  session.sign_in_opened.reset();
  session.sync_state = {};
  save_state(session);
  session.status = "Signed out";
}

void start_settings_sync(CloudSession& session, const Settings& settings, const CloudTasks& tasks) {
  if (!session.tokens) {
    session.status = "Not signed in";
    return;
  }
  // Prepared on the window thread: the run holds its own tokens, text and hash, so later edits
  // cannot reach a task in progress.
  auto run = prepare_sync_run(settings, *session.tokens, session.sync_state, session.pending_confirmations);
  if (!run) {
    session.status = "Sync failed: " + run.error();
    return;
  }
  run->client_id = session_trimmed(settings.sync_client_id);
  run->client_secret = session_trimmed(settings.sync_client_secret);
  CloudChannel sender = replace_channel(session);
  // Counted from the start of a run, so one that fails in its task waits the full kSyncPeriod like
  // any other.
  session.last_sync_start = tasks.clock.now();
  session.status = "Syncing…";
  // The task keeps this pointer, so the clock must outlive it.
  const base::Clock* clock = &tasks.clock;
  (void)tasks.runtime.spawn_blocking([sender, run = std::move(*run), clock]() mutable {
    run_settings_sync(sender, std::move(run), *clock);
    sender.reset();  // the run has ended: its sending end goes with it
  });
}

CloudFrameOutcome cloud_frame_step(CloudSession& session, Settings& settings, const CloudTasks& tasks) {
  CloudFrameOutcome out;
  if (session.sign_in_opened) {
    // Said only while the sign-in still waits for the browser: a sign-in
    // finished meanwhile has a status of its own.
    if (auto error = session.sign_in_opened->try_recv()) {
      if (session.pending_sign_in) session.status = sign_in_opened_status(*error);
      session.sign_in_opened.reset();
    }
  }
  if (session.pending_sign_in) {
    if (auto result = session.pending_sign_in->result->try_recv()) {
      // Taken out of the session first, so the result is handled once, while the verifier and
      // redirect address stay at hand for the exchange.
      PendingSignIn pending = std::move(*session.pending_sign_in);
      session.pending_sign_in.reset();
      if (!*result) {
        session.status = "Sign-in failed: " + result->error();
      } else {
        CloudChannel sender = replace_channel(session);
        session.status = "Finishing sign-in…";
        const base::Clock* clock = &tasks.clock;
        (void)tasks.runtime.spawn_blocking(
            [sender, id = session_trimmed(settings.sync_client_id),
             secret = session_trimmed(settings.sync_client_secret), code = std::move(**result),
             verifier = pending.code_verifier, uri = pending.redirect_uri, clock]() mutable {
              exchange_sign_in_code(sender, std::move(id), std::move(secret), std::move(code),
                                    std::move(verifier), std::move(uri), *clock);
              sender.reset();
            });
      }
    }
  }
  if (session.messages) {
    // The channel of a running task; a message sent after this drain waits for the next frame.
    const CloudChannel current = session.messages;
    while (auto m = current->try_recv()) {
      apply_message(session, settings, tasks, std::move(*m), out);
      // A first NewTokens makes apply_message start a sync. current keeps the old channel alive
      // until the loop ends, and the new one is read from the next frame on.
      if (session.messages != current) break;  // a new run replaced the channel
    }
  }
  // Comes after the drain, so a sign-in applied in this frame has already set last_sync_start and
  // no second run starts here. A run begun at second 1000 is followed by the next at 1300 or
  // later.
  if (settings.sync_enabled && session.tokens &&
      (!session.last_sync_start || tasks.clock.now() - *session.last_sync_start >= kSyncPeriod))
    start_settings_sync(session, settings, tasks);
  return out;
}

base::Status confirm_pending_change(CloudSession& session, Settings& settings, std::size_t index) {
  if (index >= session.pending_confirmations.size()) return base::fail("no such pending change");
  // On an error the entry stays in the list and can be tried again.
  if (auto s = confirm_pending(settings, session.pending_confirmations[index]); !s) return s;
  // Later entries move down by one, so an index taken before this call may name another change
  // afterwards.
  session.pending_confirmations.erase(session.pending_confirmations.begin() +
                                      static_cast<std::ptrdiff_t>(index));
  save_session_settings(session, settings);
  return {};
}

void dismiss_pending_change(CloudSession& session, std::size_t index) {
  // An index past the end is ignored here, where confirm_pending_change reports it. Nothing needs
  // saving, as the settings never took the proposed value.
  if (index < session.pending_confirmations.size())
    session.pending_confirmations.erase(session.pending_confirmations.begin() +
                                        static_cast<std::ptrdiff_t>(index));
}

}  // namespace gustline
