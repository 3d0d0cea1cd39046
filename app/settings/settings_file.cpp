#include "app/settings/settings_file.hpp"

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "app/platform/folders.hpp"
#include "app/settings/read_value.hpp"
#include "app/settings/settings_json.hpp"
#include "app/settings/settings_text.hpp"
#include "base/fs.hpp"
#include "base/log.hpp"
#include "base/utf8.hpp"

namespace gustline {
namespace {

namespace json = base::json;

constexpr std::string_view kSettingsFileLog = "gustline::settings";
constexpr std::string_view kSettingsFileName = "settings.json";
// Far beyond what the settings of any user hold (markers, rules and
// workspaces by the thousand fit in a few MB); a larger file is not ours.
constexpr std::uint64_t kMaxSettingsFileBytes = 64ull << 20;
// A save takes far less; a younger temporary may be another process's save.
constexpr std::chrono::minutes kStaleSettingsTempAge{1};

// Moves key `index` of `from` into `to`.
void take_settings_field(Settings& to, Settings& from, std::size_t index) {
  std::size_t i = 0;
#define GUSTLINE_TAKE_FIELD(key, type, def, family, word, local) \
  if (i++ == index) {                                            \
    to.key = std::move(from.key);                                \
    return;                                                      \
  }
  GUSTLINE_SETTINGS_FIELDS(GUSTLINE_TAKE_FIELD)
#undef GUSTLINE_TAKE_FIELD
}

// One member read on its own, as an object of that member alone.
json::Expected<Settings> read_member(const std::string& key, const json::Value& value) {
  json::Value::Object one;
  one.emplace(key, value);
  return settings_from_json_value(json::Value(std::move(one)));
}

// Keeps the text that did not read beside the settings file, replacing an
// older copy, before a save can overwrite it.
void keep_unreadable(const std::filesystem::path& file, std::string_view text) {
  const auto copy = unreadable_settings_copy_path(file);
  if (auto s = base::write_private_file_atomic(copy, text); !s) {
    base::log_warn(kSettingsFileLog, "settings: could not keep the unreadable file: {}", s.error());
    return;
  }
  base::log_warn(kSettingsFileLog, "settings: kept the unreadable file as {}", copy.string());
}

// The elements of the array `text` begins with that read whole before the
// first byte that does not, as an array; none when it holds no whole element.
// A list cut part-way (a settings file that broke off among the markers)
// keeps what was written before the cut.
std::optional<json::Value> elements_before_the_cut(std::string_view text) {
  json::Reader r(text);
  if (r.peek_ws() != '[' || !r.enter()) return std::nullopt;
  r.bump();
  json::Value::Array elements;
  for (bool first = true;;) {
    const auto more = r.next_element(first);
    if (!more || !*more) break;
    auto value = json::parse_value(r);
    // As for a member: only an element that something follows is whole.
    if (!value) break;
    if (const auto next = r.peek_ws(); next != ',' && next != ']') break;
    elements.push_back(std::move(*value));
  }
  if (elements.empty()) return std::nullopt;
  return json::Value(std::move(elements));
}

// The members of the object the text begins with that read whole, up to the
// first byte that does not: a file cut short (a full disk, a copy that broke
// off) keeps every key written before the cut, and of a list the cut runs
// into, the elements before it. None when the text does not begin with an
// object.
std::optional<json::Value::Object> members_before_the_cut(std::string_view text) {
  json::Reader r(text);
  if (r.peek_ws() != '{' || !r.enter()) return std::nullopt;
  r.bump();
  json::Value::Object members;
  std::string scratch;
  for (bool first = true;;) {
    const auto more = r.next_key(first);
    if (!more || !*more) break;
    const auto key = r.read_key(scratch);
    if (!key) break;
    std::string name(*key);
    if (!r.read_colon()) break;
    r.peek_ws();
    const std::size_t value_start = r.offset();
    auto value = json::parse_value(r);
    if (!value) {
      if (auto kept = elements_before_the_cut(text.substr(value_start)))
        members.insert_or_assign(std::move(name), std::move(*kept));
      break;
    }
    // A value the text ends right after may itself be cut ("120" cut to
    // "12" still reads): only one that something follows is whole.
    if (const auto next = r.peek_ws(); next != ',' && next != '}') break;
    // As in a whole document, a key given twice keeps its last value.
    members.insert_or_assign(std::move(name), std::move(*value));
  }
  return members;
}

Settings read_settings_text(const std::filesystem::path& file, const std::string& text) {
  if (!base::is_valid_utf8(text)) {
    keep_unreadable(file, text);
    return default_settings();
  }
  auto direct = settings_from_json_document(text);
  if (direct) return std::move(*direct);
  base::log_warn(kSettingsFileLog, "settings parse failed ({}); salvaging what reads", direct.error().text());
  keep_unreadable(file, text);
  const auto members = members_before_the_cut(text);
  if (!members) {
    base::log_warn(kSettingsFileLog, "settings file is not a JSON object; using defaults");
    return default_settings();
  }
  return salvage_settings(*members);
}

// A settings file that is no regular file (a named pipe would hold the start
// for ever, a link to a device would never end) or is larger than any
// settings gives the defaults. A regular one is first kept beside it, as an
// unreadable text is, since the next save replaces it.
void warn_unread_settings_file(const std::filesystem::path& file, const std::filesystem::path& settings_file,
                               const std::string& error) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return;  // no file: the defaults, quietly
  base::log_warn(kSettingsFileLog, "settings: {}; using defaults", error);
  if (!std::filesystem::is_regular_file(file, ec)) return;
  const auto copy = unreadable_settings_copy_path(settings_file);
  std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    base::log_warn(kSettingsFileLog, "settings: could not keep the unreadable file: {}", ec.message());
    return;
  }
  std::filesystem::permissions(copy, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               ec);
  base::log_warn(kSettingsFileLog, "settings: kept the unreadable file as {}", copy.string());
}

// Where the settings are read from and saved to. A settings file that is a
// link (the user keeps it with other dotfiles) is followed, so a save
// changes the file the link leads to and the link stays. Only a link to a
// file of the link's own owner is followed: one to another user's file (a
// program run as root over a user's folder, the link pointing at a system
// file) is neither read nor written through, and a save then replaces the
// link, as it does one that leads nowhere or to no regular file.
struct SettingsTarget {
  std::filesystem::path path;
  // Set for a link not followed: what it points at, for the log.
  std::optional<std::filesystem::path> unfollowed_link;
  // The link leads to a regular file of another user.
  bool foreign = false;
};

SettingsTarget settings_target(const std::filesystem::path& file) {
  struct stat link {};
  if (::lstat(file.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return {file, std::nullopt};
  std::error_code ec;
  const auto points_at = std::filesystem::read_symlink(file, ec);
  const auto resolved = std::filesystem::canonical(file, ec);
  struct stat target {};
  if (ec || ::stat(resolved.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) return {file, points_at};
  if (target.st_uid != link.st_uid) return {file, points_at, true};
  return {resolved, std::nullopt};
}

}  // namespace

std::optional<std::filesystem::path> settings_file_path() {
  const auto dir = app_dir("config");
  if (!dir) return std::nullopt;
  return *dir / kSettingsFileName;
}

std::filesystem::path unreadable_settings_copy_path(const std::filesystem::path& settings_file) {
  auto copy = settings_file;
  copy += ".bad";
  return copy;
}

Settings salvage_settings(const json::Value::Object& members) {
  // Every key reads on its own, so a set of keys reads exactly when each of
  // its keys does: one read per key gives what adding the keys one at a
  // time and re-reading the whole kept set would give.
  Settings out = default_settings();
  for (const auto& [key, value] : members) {
    const std::size_t index = settings_field_index(key);
    if (index >= kSettingsFieldCount) continue;
    auto one = read_member(key, value);
    if (!one) {
      base::log_warn(kSettingsFileLog, "settings: ignoring unreadable value for `{}`", key);
      continue;
    }
    take_settings_field(out, *one, index);
  }
  return out;
}

Settings read_settings_as_stored() {
  Settings s = default_settings();
  if (const auto file = settings_file_path()) {
    const auto target = settings_target(*file);
    if (target.foreign) {
      // Not ours to read, nor to copy beside the settings.
      base::log_warn(kSettingsFileLog, "settings: {} links to {}, a file of another user; using defaults",
                     file->string(), target.unfollowed_link->string());
    } else if (auto text = base::read_regular_file(target.path, kMaxSettingsFileBytes)) {
      s = read_settings_text(*file, *text);
    } else {
      warn_unread_settings_file(target.path, *file, text.error());
    }
  }
  return s;
}

Settings load_settings() {
  // Each save killed before its rename left a temporary of its own that no
  // later save reuses: the start takes them away.
  if (const auto file = settings_file_path()) {
    std::size_t removed = base::remove_stale_atomic_temps(*file, kStaleSettingsTempAge);
    removed += base::remove_stale_atomic_temps(unreadable_settings_copy_path(*file), kStaleSettingsTempAge);
    if (removed > 0) base::log_info(kSettingsFileLog, "settings: removed {} unfinished save(s)", removed);
  }
  Settings s = read_settings_as_stored();
  bool filled = false;
  for (Marker& m : s.markers) {
    if (!m.id.empty()) continue;
    m.id = new_short_id();
    filled = true;
  }
  if (filled) save_settings(s);
  return s;
}

base::Status try_save_settings_in(const std::filesystem::path& config_dir, const Settings& s) {
  const std::string text = settings_file_text(s);
  (void)base::create_private_dirs(config_dir);
  const auto file = config_dir / kSettingsFileName;
  const auto target = settings_target(file);
  auto w = base::write_private_file_atomic(target.path, text);
  if (!w)
    base::log_warn(kSettingsFileLog, "settings save failed: {}", w.error());
  else if (target.unfollowed_link)
    base::log_warn(kSettingsFileLog,
                   "settings: {} was a link to {}, which is not followed; saved as a file of its own",
                   file.string(), target.unfollowed_link->string());
  return w;
}

base::Status try_save_settings(const Settings& s) {
  const auto dir = app_dir("config");
  if (!dir) return {};
  return try_save_settings_in(*dir, s);
}

void save_settings(const Settings& s) {
  (void)try_save_settings(s);
}

void save_settings_in(const std::filesystem::path& config_dir, const Settings& s) {
  (void)try_save_settings_in(config_dir, s);
}

}  // namespace gustline
