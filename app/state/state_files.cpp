/*
 * Reads small state files into records and passes the alert snapshot through to its reader and
 * writer. A load goes in two steps: one helper fetches the bytes within a size limit and checks
 * that they are UTF-8, then a text reader parses them against a fixed record shape. The text
 * readers touch no files, so they can be called on a string alone. Failures at either step end as
 * an empty value, not as an error for the caller.
 */
#include "app/state/state_files.hpp"

#include "app/platform/folders.hpp"
#include "base/fs.hpp"
#include "base/json_reader.hpp"
#include "base/log.hpp"
#include "base/utf8.hpp"
#include "dezova/feeds/alerts/snapshot.hpp"

namespace gustline {
namespace {

namespace json = base::json;

// The config folder's small state files (tokens, sync state) hold a few
// short fields; a larger file is not one we wrote.
constexpr std::uint64_t kMaxConfigStateFileBytes = 64 << 10;
// A few lines per window and table the toolkit has seen.
constexpr std::uint64_t kMaxUiMemoryBytes = 1 << 20;

// All or nothing: fields already filled are dropped with the record when a later one fails. The
// field callback gets the index of the key within the shape.
template <class R, class F>
std::optional<R> read_whole(std::string_view text, const json::RecordShape& shape, F&& field) {
  R out;
  json::Reader r(text);
  if (!json::read_record(r, shape, [&](std::size_t i, json::Reader& rd) { return field(out, i, rd); }))
    return std::nullopt;
  // Refuses text after the record, so a complete object followed by a stray word gives none.
  if (!r.end_document()) return std::nullopt;
  return out;
}

// Moves a parsed value into its field, or passes the error on and leaves the field as it was.
template <class T>
json::Status assign(T& to, json::Expected<T> v) {
  if (!v) return json::fail(std::move(v.error()));
  to = std::move(*v);
  return {};
}

// The result of the read has two layers: an error is logged, while an absent file or invalid UTF-8
// gives none without a log line.
std::optional<std::string> read_config_file(std::string_view name, std::uint64_t max_bytes) {
  const auto dir = app_dir("config");
  if (!dir) return std::nullopt;
  auto text = base::read_regular_file_if_present(*dir / name, max_bytes);
  if (!text) {
    // Read once a start: said once, and the start goes on without it.
    base::log_warn("gustline::state", "{}; going on without it", text.error());
    return std::nullopt;
  }
  if (!*text || !base::is_valid_utf8(**text)) return std::nullopt;
  return std::move(**text);
}

}  // namespace

std::optional<Tokens> read_tokens_text(std::string_view text) {
  static constexpr json::FieldSpec fields[] = {
      {"refresh_token", true}, {"access_token", true}, {"expires_at", true}};
  static constexpr json::RecordShape shape{"struct Tokens", fields};
  // The indexes follow the order of the fields array; reordering one without the other would put
  // values into the wrong members.
  auto t = read_whole<Tokens>(text, shape, [](Tokens& t, std::size_t i, json::Reader& r) -> json::Status {
    if (i == 0) return assign(t.refresh_token, r.read_string());
    if (i == 1) return assign(t.access_token, r.read_string());
    return assign(t.expires_at, r.read_i64());
  });
  if (!t || t->refresh_token.empty()) return std::nullopt;
  return t;
}

std::optional<SyncState> read_sync_state_text(std::string_view text) {
  static constexpr json::FieldSpec fields[] = {{"remote_modified"}, {"local_hash"}, {"last_sync"}};
  static constexpr json::RecordShape shape{"struct SyncState", fields};
  return read_whole<SyncState>(text, shape, [](SyncState& s, std::size_t i, json::Reader& r) -> json::Status {
    if (i == 0) return assign(s.remote_modified, r.read_string());
    // The limit admits the full unsigned 64-bit range; a signed read would refuse the upper half
    // of the hashes.
    if (i == 1) return assign(s.local_hash, r.read_unsigned(UINT64_MAX, "u64"));
    return assign(s.last_sync, r.read_i64());
  });
}

std::optional<Tokens> load_google_tokens() {
  const auto text = read_config_file("google-tokens.json", kMaxConfigStateFileBytes);
  return text ? read_tokens_text(*text) : std::nullopt;
}

SyncState load_sync_state() {
  const auto text = read_config_file("sync-state.json", kMaxConfigStateFileBytes);
  if (!text) return {};
  // A missing file and one that does not parse both end as a default SyncState, so callers cannot
  // tell them apart.
  return read_sync_state_text(*text).value_or(SyncState{});
}

std::optional<std::filesystem::path> ui_memory_path() {
  const auto dir = app_dir("state");
  if (!dir) return std::nullopt;
  return *dir / "imgui.ini";
}

std::optional<std::string> read_ui_memory() {
  return read_config_file("imgui.ini", kMaxUiMemoryBytes);
}

std::vector<dezova::GeoFeature> load_alert_snapshot(dezova::UtcTime now) {
  const auto dir = app_dir("cache");
  if (!dir) return {};
  return dezova::read_alert_snapshot(*dir, now);
}

void save_alert_snapshot(const std::vector<dezova::GeoFeature>& features) {
  const auto dir = app_dir("cache");
  if (!dir) return;
  dezova::write_alert_snapshot(*dir, features);
}

}  // namespace gustline
