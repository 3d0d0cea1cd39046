#pragma once
// What the sign-in and the settings sync share: the service addresses, the
// sign-in tokens and their file, the token endpoint's reply, the services'
// error texts, the HTTP client of every cloud request, and the one message
// type by which both background tasks report to the window.
//
// Tokens are secrets: they are never logged, their file is readable by its
// owner only (0600, in a 0700 folder), and no error text carries them.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/sync/sync_records.hpp"
#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/http.hpp"
#include "base/result.hpp"

namespace gustline {

// Service addresses. Tests send them to loopback fixtures through the
// process-wide rewrite table.
inline constexpr std::string_view kGoogleAuthEndpoint = "https://accounts.google.com/o/oauth2/v2/auth";
inline constexpr std::string_view kGoogleTokenEndpoint = "https://oauth2.googleapis.com/token";
inline constexpr std::string_view kDriveFilesEndpoint = "https://www.googleapis.com/drive/v3/files";
inline constexpr std::string_view kDriveUploadEndpoint = "https://www.googleapis.com/upload/drive/v3/files";
inline constexpr std::string_view kDriveAppDataScope = "https://www.googleapis.com/auth/drive.appdata";
inline constexpr std::string_view kGoogleAppAccessPage = "myaccount.google.com/permissions";

inline constexpr std::string_view kCloudLogTarget = "gustline::cloud";

// The token endpoint's reply (code exchange and refresh alike).
struct TokenReply {
  std::string access_token;
  std::int64_t expires_in = 0;
  std::string refresh_token;
};

namespace cloud_sync_message {
struct NewTokens {
  Tokens tokens;
};
struct Pulled {
  std::string settings_text;
  std::string remote_modified;
};
struct Pushed {
  std::string remote_modified;
  std::uint64_t local_hash = 0;
};
struct Conflict {};
struct UpToDate {};
struct Failed {
  std::string text;
};
}  // namespace cloud_sync_message

using CloudSyncMessage =
    std::variant<cloud_sync_message::NewTokens, cloud_sync_message::Pulled, cloud_sync_message::Pushed,
                 cloud_sync_message::Conflict, cloud_sync_message::UpToDate, cloud_sync_message::Failed>;

// Both ends of one channel: the window keeps it as the receiving end, a task
// as its sending end. Replacing the window's channel closes the old one, so
// an older task's messages are dropped on sending.
using CloudChannel = std::shared_ptr<base::Channel<CloudSyncMessage>>;
CloudChannel new_cloud_channel();
// Never blocks, never fails visibly.
void send(const CloudChannel& sender, CloudSyncMessage message);

// A fresh client with the program's own User-Agent and no other default headers.
std::unique_ptr<base::HttpClient> new_cloud_http_client();

// The reply of the token endpoint: the tokens on a 2xx status, otherwise the
// service's error text.
base::Result<TokenReply> read_token_reply(const base::HttpResponse& response);

// "{status} {reason}: {message}", the message taken from the reply's JSON
// ("/error/message", then "error_description", then "error", when a string)
// or else the body itself. A body that carries a token is never quoted.
std::string google_error_text(long status, std::string_view body);

// google-tokens.json in `config_dir`. Failures are logged, never raised.
std::filesystem::path google_tokens_path(const std::filesystem::path& config_dir);
void save_google_tokens(const std::filesystem::path& config_dir, const Tokens& tokens);
// Nothing when the file is missing or does not read.
std::optional<Tokens> load_google_tokens(const std::filesystem::path& config_dir);
void delete_google_tokens(const std::filesystem::path& config_dir);

// now + expires_in in Unix seconds, held at the ends of the range (a
// service may send any 64-bit number).
std::int64_t expiry_after(std::int64_t now, std::int64_t expires_in);
// The clock's time in whole Unix seconds.
std::int64_t unix_seconds(const base::Clock& clock);

// The compact text of the tokens file.
std::string tokens_json(const Tokens& tokens);

}  // namespace gustline
