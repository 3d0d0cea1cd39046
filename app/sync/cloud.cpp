/*
 * Supplies what the sign-in and the settings sync both build on: the message channel, the HTTP
 * client, the reading of token replies and the tokens file. A reply passes its status check first,
 * is then read field by field into a TokenReply, and expiry_after turns its relative lifetime into
 * the absolute second kept in Tokens. Tokens go to disk as one JSON object whose names must agree
 * between tokens_json and kTokensFields. No state is held here; callers pass in the folder, the
 * clock and the channel.
 */
#include "app/sync/cloud.hpp"

#include <array>
#include <chrono>
#include <limits>
#include <system_error>

#include "app/sync/json_fields.hpp"
#include "base/fs.hpp"
#include "base/json_reader.hpp"
#include "base/json_value.hpp"
#include "base/json_writer.hpp"
#include "base/log.hpp"

namespace gustline {
namespace {

namespace json = base::json;

// Two tokens and an expiry; a larger file is not one we wrote.
constexpr std::uint64_t kMaxTokensFileBytes = 64 << 10;

// The order is part of the contract: read_record_text gives field i to the i-th member passed to
// it, so this list must match the arguments in read_token_reply. Two of the three are strings, so
// a swap would still compile.
constexpr std::array<json::FieldSpec, 3> kTokenReplyFields = {{
    {"access_token"},
    {"expires_in"},
    {"refresh_token"},
}};
constexpr json::RecordShape kTokenReplyShape{"struct TokenReply", kTokenReplyFields};

// Same order as the arguments in load_google_tokens, for the same reason.
constexpr std::array<json::FieldSpec, 3> kTokensFields = {{
    {"refresh_token", true},
    {"access_token", true},
    {"expires_at", true},
}};
constexpr json::RecordShape kTokensShape{"struct Tokens", kTokensFields};

// A reply body that names a token is never quoted in an error text: error
// texts are shown and logged.
bool carries_token(std::string_view body) {
  // A plain substring search also works on a body that is not valid JSON, which is one of the
  // cases where the whole body would be quoted.
  for (std::string_view key : {"access_token", "refresh_token", "id_token"})
    if (body.find(key) != std::string_view::npos) return true;
  return false;
}

}  // namespace

CloudChannel new_cloud_channel() {
  return std::make_shared<base::Channel<CloudSyncMessage>>();
}

// A null channel is accepted and the message dropped. The channel's own result is discarded, so a
// task whose channel was closed runs on to its end without noticing.
void send(const CloudChannel& sender, CloudSyncMessage message) {
  if (sender) (void)sender->send(std::move(message));
}

std::unique_ptr<base::HttpClient> new_cloud_http_client() {
  base::HttpClientOptions options;
  options.user_agent = "gustline (cloud settings sync)";
  // Replies of these services are small; a larger one is no reply of theirs.
  options.max_body_bytes = 16ull << 20;
  return std::make_unique<base::HttpClient>(std::move(options));
}

base::Result<TokenReply> read_token_reply(const base::HttpResponse& response) {
  if (!response.ok()) return base::fail(google_error_text(response.status, response.body));
  TokenReply reply;
  if (auto s = sync_json::read_record_text(response.body, kTokenReplyShape, reply.access_token,
                                           reply.expires_in, reply.refresh_token);
      !s)
    return base::fail(s.error());
  return reply;
}

// A 404 with the body {"error":{"message":"File missing"}} gives "404 Not Found: File missing".
std::string google_error_text(long status, std::string_view body) {
  std::string_view phrase = base::http_reason_phrase(status);
  if (phrase.empty()) phrase = "<unknown status code>";
  std::optional<std::string> message;
  if (auto v = json::parse_document(body)) {
    const json::Value* found = nullptr;
    if (const json::Value* error = v->find("error"))
      if (const json::Value* m = error->find("message")) found = m;
    if (!found) found = v->find("error_description");
    if (!found) found = v->find("error");
    // The first name present wins even when its value is not a string; message then stays unset
    // and the body fallback below applies.
    if (found)
      if (const std::string* s = found->as_string()) message = *s;
  }
  if (!message) message = carries_token(body) ? "(reply withheld: it carries a token)" : std::string(body);
  return fmt::format("{} {}: {}", status, phrase, *message);
}

std::int64_t expiry_after(std::int64_t now, std::int64_t expires_in) {
  std::int64_t out = 0;
  // A sum can overflow only in the direction of expires_in, so its sign picks the end of the
  // range. From 1700000000 a lifetime of 3600 gives 1700003600. Negative values are in use too:
  // ensure_access_token passes -60 to move an expiry a minute earlier.
  if (__builtin_add_overflow(now, expires_in, &out))
    return expires_in > 0 ? std::numeric_limits<std::int64_t>::max()
                          : std::numeric_limits<std::int64_t>::min();
  return out;
}

std::int64_t unix_seconds(const base::Clock& clock) {
  return std::chrono::floor<std::chrono::seconds>(clock.now()).time_since_epoch().count();
}

std::filesystem::path google_tokens_path(const std::filesystem::path& config_dir) {
  return config_dir / "google-tokens.json";
}

std::string tokens_json(const Tokens& t) {
  std::string out;
  json::Writer w(out);
  w.begin_object();
  w.key("refresh_token").string(t.refresh_token);
  w.key("access_token").string(t.access_token);
  w.key("expires_at").i64(t.expires_at);
  w.end_object();
  return out;
}

void save_google_tokens(const std::filesystem::path& config_dir, const Tokens& tokens) {
  // No per-user sealing service is available here, so the file's
  // protection is its owner-only mode and its owner-only folder.
  (void)base::create_private_dirs(config_dir);
  std::error_code ec;
  // Replaces the whole mode instead of adding bits, so a folder that existed before loses its
  // group and other access too. A failure here is logged and the write still goes ahead.
  std::filesystem::permissions(config_dir, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  if (ec) base::log_warn(kCloudLogTarget, "token save failed: {}", ec.message());
  if (auto w = base::write_private_file_atomic(google_tokens_path(config_dir), tokens_json(tokens)); !w)
    base::log_warn(kCloudLogTarget, "token save failed: {}", w.error());
}

std::optional<Tokens> load_google_tokens(const std::filesystem::path& config_dir) {
  auto text = base::read_regular_file(google_tokens_path(config_dir), kMaxTokensFileBytes);
  if (!text) return std::nullopt;
  Tokens t;
  // A record that fails halfway may have filled some members already, so t is dropped as a whole.
  if (!sync_json::read_record_text(*text, kTokensShape, t.refresh_token, t.access_token, t.expires_at)) {
    base::log_warn(kCloudLogTarget, "ignoring an unreadable google-tokens.json");
    return std::nullopt;
  }
  return t;
}

void delete_google_tokens(const std::filesystem::path& config_dir) {
  std::error_code ec;
  std::filesystem::remove(google_tokens_path(config_dir), ec);
}

}  // namespace gustline
