/*
 * Syncs the settings with a file in the Drive app data folder and keeps the bookkeeping that shows
 * which side has changed. prepare_sync_run fixes the text and hash to send; run_settings_sync then
 * secures an access token, lists and downloads the remote file, and lets decide_sync choose
 * between push, pull and nothing. Both sides are judged against the last sync: the remote by its
 * modifiedTime, this machine by the hash of its settings. Results leave as messages on the
 * channel, and a step that fails ends the run with a Failed message.
 */
#include "app/sync/settings_sync.hpp"

#include <array>
#include <vector>

#include "app/settings/foreign_copy.hpp"
#include "app/settings/settings_json.hpp"
#include "app/sync/json_fields.hpp"
#include "app/sync/siphash.hpp"
#include "base/fs.hpp"
#include "base/json_reader.hpp"
#include "base/json_writer.hpp"

#include <fmt/core.h>

namespace gustline {
namespace {

namespace json = base::json;
namespace msg = cloud_sync_message;

// Three short fields; a larger file is not one we wrote.
constexpr std::uint64_t kMaxSyncStateFileBytes = 64 << 10;

// The order must match the arguments in load_sync_state, and the names those written by
// save_sync_state.
constexpr std::array<json::FieldSpec, 3> kSyncStateFields = {{
    {"remote_modified", true},
    {"local_hash", true},
    {"last_sync", true},
}};
constexpr json::RecordShape kSyncStateShape{"struct SyncState", kSyncStateFields};

struct DriveFile {
  std::string id;
  // Kept as the service's text and compared only for equality, never read as a date.
  std::string modified_time;
};

// read_list depends on this order: index 0 goes to id, index 1 to modified_time.
constexpr std::array<json::FieldSpec, 2> kFileFields = {{{"id", true}, {"modifiedTime", true}}};
constexpr json::RecordShape kFileShape{"struct File", kFileFields};
constexpr std::array<json::FieldSpec, 1> kListFields = {{{"files", true}}};
constexpr json::RecordShape kListShape{"struct List", kListFields};
constexpr std::array<json::FieldSpec, 1> kSavedFields = {{{"modifiedTime", true}}};
constexpr json::RecordShape kSavedShape{"struct Saved", kSavedFields};

base::Result<std::vector<DriveFile>> read_list(std::string_view text) {
  std::vector<DriveFile> files;
  json::Reader r(text);
  // Three levels read from one text: the outer record, its list, and a record for each file. An
  // error at any level passes up unchanged and becomes text once, after the loop; end_document
  // then rejects anything that follows the record.
  auto s = json::read_record(r, kListShape, [&](std::size_t, json::Reader& lr) -> json::Status {
    return json::read_list(lr, [&](json::Reader& er) -> json::Status {
      DriveFile f;
      auto one = json::read_record(er, kFileShape, [&](std::size_t i, json::Reader& fr) {
        return sync_json::read_into(fr, i == 0 ? f.id : f.modified_time);
      });
      if (!one) return one;
      files.push_back(std::move(f));
      return {};
    });
  });
  if (s) s = r.end_document();
  if (!s) return base::fail(s.error().text());
  return files;
}

base::Result<std::string> read_saved(std::string_view text) {
  std::string modified;
  if (auto s = sync_json::read_record_text(text, kSavedShape, modified); !s) return base::fail(s.error());
  return modified;
}

// A Drive request with the bearer token; a 2xx reply's body, or the error text.
base::Result<std::string> drive(base::HttpRequest req, const std::string& access_token) {
  // req is taken by value, so the token goes into this copy and not into the caller's request.
  req.headers.emplace_back("Authorization", fmt::format("Bearer {}", access_token));
  auto response = new_cloud_http_client()->send(req);
  if (!response) return base::fail(response.error());
  if (!response->ok()) return base::fail(google_error_text(response->status, response->body));
  return std::move(response->body);
}

// Builds a create request of two parts: metadata that names the file and puts it in the app data
// folder, then the settings as its content. The boundary must equal the one in the request's
// Content-Type header and must not occur in the settings text, or the part would end early. The
// last boundary carries a closing "--".
std::string multipart_body(std::string_view settings_text) {
  std::string metadata;
  json::Writer w(metadata);
  w.begin_object();
  w.key("name").string(kSyncFileName);
  w.key("parents");
  w.begin_array();
  w.string("appDataFolder");
  w.end_array();
  w.end_object();
  return fmt::format(
      "--{0}\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n{1}\r\n--{0}\r\nContent-Type: "
      "application/json\r\n\r\n{2}\r\n--{0}--\r\n",
      kSyncBoundary, metadata, settings_text);
}

// The access token, refreshed first when it is missing or expires within a minute.
base::Status ensure_access_token(SyncRun& run, const base::Clock& clock) {
  // Taken before the request, so the time spent waiting for the reply makes the stored expiry
  // early and not late.
  const std::int64_t now = unix_seconds(clock);
  // With expires_at at 1000 the token is still used at 939 and refreshed from 940 on, which leaves
  // time for the requests that follow.
  if (!run.tokens.access_token.empty() && now < expiry_after(run.tokens.expires_at, -60)) return {};
  base::HttpRequest req;
  req.method = "POST";
  req.url = std::string(kGoogleTokenEndpoint);
  req.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  req.body = base::form_encode(base::HttpHeaders{{"client_id", run.client_id},
                                                 {"client_secret", run.client_secret},
                                                 {"refresh_token", run.tokens.refresh_token},
                                                 {"grant_type", "refresh_token"}});
  auto response = new_cloud_http_client()->send(req);
  if (!response) return base::fail(response.error());
  auto reply = read_token_reply(*response);
  if (!reply) return base::fail(reply.error());
  // The stored refresh token stays: a new one in the reply is not taken.
  run.tokens.access_token = std::move(reply->access_token);
  run.tokens.expires_at = expiry_after(now, reply->expires_in);
  return {};
}

}  // namespace

std::filesystem::path sync_state_path(const std::filesystem::path& config_dir) {
  return config_dir / "sync-state.json";
}

// A failed save is silent: the session goes on with its state in memory, and the next start loads
// whatever the file still holds.
void save_sync_state(const std::filesystem::path& config_dir, const SyncState& state) {
  std::string text;
  json::Writer w(text);
  w.begin_object();
  w.key("remote_modified").string(state.remote_modified);
  w.key("local_hash").u64(state.local_hash);
  w.key("last_sync").i64(state.last_sync);
  w.end_object();
  (void)base::create_private_dirs(config_dir);
  (void)base::write_file_atomic(sync_state_path(config_dir), text);
}

SyncState load_sync_state(const std::filesystem::path& config_dir) {
  auto text = base::read_regular_file(sync_state_path(config_dir), kMaxSyncStateFileBytes);
  if (!text) return {};
  SyncState s;
  // A partly read record is dropped whole, because decide_sync needs a hash and a remote time that
  // belong to the same sync.
  if (!sync_json::read_record_text(*text, kSyncStateShape, s.remote_modified, s.local_hash, s.last_sync))
    return {};
  return s;
}

std::uint64_t settings_value_hash(const json::Value& value) {
  // The result is stored and compared in later sessions, so the compact style, the added byte, the
  // keys and the rounds must stay as they are. Changing one would make settings nobody edited look
  // changed.
  std::string text = value.dump(json::Writer::Style::Compact);
  text.push_back('\xFF');
  return siphash(0, 0, SipRounds{1, 3}, text);
}

base::Result<json::Value> synced_settings_value(const Settings& s,
                                                std::span<const PendingConfirmation> pending) {
  auto value = settings_to_json_value(s);
  if (!value) return base::fail(value.error());
  // The proposals replace this machine's values in the copy only, so a push made while they wait
  // does not undo the other side's change.
  for (const PendingConfirmation& p : pending) value->as_object()->insert_or_assign(p.key, p.proposed);
  // Stripping comes last, so a pending entry with a device-local or secret key is removed as well.
  return strip_secret_keys(strip_device_local_keys(*value));
}

base::Result<SyncRun> prepare_sync_run(const Settings& s, const Tokens& tokens, const SyncState& state,
                                       std::span<const PendingConfirmation> pending) {
  auto value = synced_settings_value(s, pending);
  if (!value) return base::fail(value.error());
  SyncRun run;
  run.tokens = tokens;
  // Hash and text come from the same value, so the hash later reported in Pushed describes what
  // was sent. The hash does not depend on the layout of the pretty text.
  run.hash_now = settings_value_hash(*value);
  run.settings_text = value->dump(json::Writer::Style::Pretty);
  run.last_remote_modified = state.remote_modified;
  run.last_local_hash = state.local_hash;
  return run;
}

// A missing remote file is created even when nothing changed here. When both sides changed the
// remote copy wins, and the local edits give way to it.
SyncAction decide_sync(bool remote_exists, bool remote_changed, bool local_changed) {
  if (!remote_exists) return SyncAction::Create;
  if (remote_changed) return local_changed ? SyncAction::ConflictPull : SyncAction::Pull;
  return local_changed ? SyncAction::Update : SyncAction::UpToDate;
}

void run_settings_sync(const CloudChannel& sender, SyncRun run, const base::Clock& clock) {
  auto failed = [&sender](std::string text) { send(sender, msg::Failed{std::move(text)}); };
  if (auto s = ensure_access_token(run, clock); !s) return failed(s.error());
  // Sent whether or not the token was refreshed, and before the Drive requests, so a new token is
  // kept even if one of those fails.
  send(sender, msg::NewTokens{run.tokens});
  const std::string& token = run.tokens.access_token;

  base::HttpRequest list;
  list.url = std::string(kDriveFilesEndpoint);
  list.query = {{"spaces", "appDataFolder"},
                {"q", fmt::format("name = '{}'", kSyncFileName)},
                {"fields", "files(id,modifiedTime)"}};
  auto listed = drive(list, token);
  if (!listed) return failed(listed.error());
  auto files = read_list(*listed);
  if (!files) return failed(files.error());

  std::optional<DriveFile> remote;
  std::string remote_text;
  // An empty list is no error: there is no synced copy yet, and the run goes on to Create. With
  // several matches the first is taken.
  if (!files->empty()) {
    remote = files->front();
    base::HttpRequest download;
    download.url = fmt::format("{}/{}", kDriveFilesEndpoint, remote->id);
    download.query = {{"alt", "media"}};
    // Fetched before the decision, so a failed download ends the run even when nothing would have
    // been pulled.
    auto body = drive(download, token);
    if (!body) return failed(body.error());
    remote_text = std::move(*body);
  }

  // With T1 and hash 5 stored, a remote at T2 gives Pull while hash_now is 5 and ConflictPull when
  // it is 6; a remote still at T1 with hash 6 gives Update.
  const SyncAction action =
      decide_sync(remote.has_value(), remote && remote->modified_time != run.last_remote_modified,
                  run.hash_now != run.last_local_hash);
  switch (action) {
    case SyncAction::Create:
    case SyncAction::Update: {
      base::HttpRequest push;
      if (action == SyncAction::Create) {
        push.method = "POST";
        push.url = std::string(kDriveUploadEndpoint);
        push.query = {{"uploadType", "multipart"}, {"fields", "modifiedTime"}};
        push.headers = {{"Content-Type", fmt::format("multipart/related; boundary={}", kSyncBoundary)}};
        push.body = multipart_body(run.settings_text);
      } else {
        // Sends the content alone, since the file already has its name and folder. remote is set
        // here: decide_sync gives Update only for a remote that exists.
        push.method = "PATCH";
        push.url = fmt::format("{}/{}", kDriveUploadEndpoint, remote->id);
        push.query = {{"uploadType", "media"}, {"fields", "modifiedTime"}};
        push.headers = {{"Content-Type", "application/json"}};
        push.body = run.settings_text;
      }
      auto saved = drive(push, token);
      if (!saved) return failed(saved.error());
      // The new time must reach the bookkeeping, or the next run would take this push for a change
      // made elsewhere.
      auto modified = read_saved(*saved);
      if (!modified) return failed(modified.error());
      return send(sender, msg::Pushed{std::move(*modified), run.hash_now});
    }
    case SyncAction::ConflictPull:
      // Goes out before Pulled, so the window has the conflict status in place when the pull is
      // applied and keeps it.
      send(sender, msg::Conflict{});
      [[fallthrough]];
    case SyncAction::Pull:
      return send(sender, msg::Pulled{std::move(remote_text), remote->modified_time});
    // Still reported, so that the window can record the time of the sync and end its "Syncing…"
    // status.
    case SyncAction::UpToDate:
      return send(sender, msg::UpToDate{});
  }
}

}  // namespace gustline
