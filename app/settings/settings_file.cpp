#include "app/settings/settings_file.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/platform/folders.hpp"
#include "app/settings/read_value.hpp"
#include "app/settings/salvage_value.hpp"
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
json::Expected<Settings> read_one_key(const std::string& key, const json::Value& value) {
  json::Value::Object one;
  one.emplace(key, value);
  return settings_from_json_value(json::Value(std::move(one)));
}

// The copies of unreadable files: "settings.json.20261217-211018.bad", a
// second one within the same second "settings.json.20261217-211018-2.bad".
// Their order is that of their names' times, then of the counter.
struct UnreadableCopyName {
  std::string stamp;
  unsigned counter = 1;
  friend auto operator<=>(const UnreadableCopyName&, const UnreadableCopyName&) = default;
};

std::optional<UnreadableCopyName> parse_unreadable_copy_name(const std::string& settings_name,
                                                             const std::string& name) {
  const std::string head = settings_name + ".";
  constexpr std::string_view kTail = ".bad";
  constexpr std::size_t kStamp = 15;  // 20261217-211018
  if (!name.starts_with(head) || !name.ends_with(kTail)) return std::nullopt;
  const std::string middle = name.substr(head.size(), name.size() - head.size() - kTail.size());
  if (middle.size() < kStamp || middle[8] != '-') return std::nullopt;
  for (std::size_t i = 0; i < kStamp; ++i)
    if (i != 8 && (middle[i] < '0' || middle[i] > '9')) return std::nullopt;
  UnreadableCopyName out{middle.substr(0, kStamp), 1};
  if (middle.size() == kStamp) return out;
  const std::string rest = middle.substr(kStamp);
  if (rest.size() < 2 || rest.size() > 6 || rest[0] != '-') return std::nullopt;
  unsigned n = 0;
  for (char c : rest.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  if (n < 2) return std::nullopt;
  out.counter = n;
  return out;
}

std::string unreadable_copy_stamp(std::chrono::system_clock::time_point at) {
  const std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                     tm.tm_min, tm.tm_sec);
}

// A name no copy has yet, stamped with `at`, that sorts after every copy
// with the same stamp (the cap may have removed the first of them, so the
// first free counter could sort before the others).
std::filesystem::path fresh_unreadable_copy_path(const std::filesystem::path& file,
                                                 std::chrono::system_clock::time_point at) {
  const std::string stamp = unreadable_copy_stamp(at);
  const std::string base = file.filename().string() + "." + stamp;
  std::optional<unsigned> last;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec))
    if (auto name = parse_unreadable_copy_name(file.filename().string(), it->path().filename().string());
        name && name->stamp == stamp)
      last = std::max(last.value_or(0), name->counter);
  if (!last) return file.parent_path() / (base + ".bad");
  return file.parent_path() / (base + "-" + std::to_string(*last + 1) + ".bad");
}

// A copy left under the staging name (by an older version of the program,
// which kept one copy there, or by a start killed between the write and the
// rename) takes a stamped name of its own, by its last change, so the next
// copy cannot replace it.
void adopt_staged_copy(const std::filesystem::path& file) {
  const auto staged = unreadable_settings_copy_path(file);
  struct stat st {};
  if (::lstat(staged.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  const auto changed = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec);
  std::error_code ec;
  std::filesystem::rename(staged, fresh_unreadable_copy_path(file, changed), ec);
}

// Removes the oldest copies beyond the cap.
void prune_unreadable_copies(const std::filesystem::path& file) {
  auto copies = unreadable_settings_copies(file);
  std::error_code ec;
  for (std::size_t i = 0; i + kKeptUnreadableCopies < copies.size(); ++i) std::filesystem::remove(copies[i], ec);
}

// The newest copy already holds exactly this text: a damaged file read by
// start after start is kept once.
bool newest_copy_holds(const std::filesystem::path& file, std::string_view text) {
  const auto copies = unreadable_settings_copies(file);
  if (copies.empty()) return false;
  auto held = base::read_regular_file(copies.back(), text.size() + 1);
  return held && *held == text;
}

// Keeps the file as it was beside the settings file under a name of its
// own, before a save can replace it: `stage` writes it whole under the
// staging name, which then moves to its stamped name. The newest copies
// stay, up to the cap. The copy's path, or none when it could not be kept.
template <class Stage>
std::optional<std::filesystem::path> keep_copy(const std::filesystem::path& file, Stage&& stage) {
  adopt_staged_copy(file);
  const auto staged = unreadable_settings_copy_path(file);
  if (auto s = stage(staged); !s) {
    base::log_warn(kSettingsFileLog, "settings: could not keep the unreadable file: {}", s.error());
    return std::nullopt;
  }
  const auto copy = fresh_unreadable_copy_path(file, std::chrono::system_clock::now());
  std::error_code ec;
  std::filesystem::rename(staged, copy, ec);
  const auto kept = ec ? staged : copy;
  if (!ec) prune_unreadable_copies(file);
  base::log_warn(kSettingsFileLog, "settings: kept the unreadable file as {}", kept.string());
  return kept;
}

std::optional<std::filesystem::path> keep_unreadable(const std::filesystem::path& file, std::string_view text) {
  if (newest_copy_holds(file, text)) {
    const auto copy = unreadable_settings_copies(file).back();
    base::log_warn(kSettingsFileLog, "settings: the unreadable file is kept as {}", copy.string());
    return copy;
  }
  return keep_copy(file, [&](const std::filesystem::path& staged) {
    return base::write_private_file_atomic(staged, text);
  });
}

// Whether the value just read is whole: something follows it, or its own end
// says so. A number the text ends right after may itself be cut ("120" cut
// to "12" still reads); a closed text, list or object cannot be.
bool value_is_whole(json::Reader& r, const json::Value& value, char close) {
  const auto next = r.peek_ws();
  if (next) return *next == ',' || *next == close;
  return !value.as_number();
}

// The elements of the array `text` begins with that read whole before the
// first byte that does not, as an array; none when it holds no whole element.
// A list cut part-way (a settings file that broke off among the markers)
// keeps what was written before the cut; the element the cut falls in is
// left out. `depth` is the nesting allowance left to the list, so a salvage
// of nested lists and objects opens no more levels than a whole read.
std::optional<json::Value> elements_before_the_cut(std::string_view text, std::size_t depth) {
  json::Reader r(text, depth);
  if (r.peek_ws() != '[' || !r.enter()) return std::nullopt;
  r.bump();
  json::Value::Array elements;
  for (bool first = true;;) {
    const auto more = r.next_element(first);
    if (!more || !*more) break;
    auto value = json::parse_value(r);
    if (!value || !value_is_whole(r, *value, ']')) break;
    elements.push_back(std::move(*value));
  }
  if (elements.empty()) return std::nullopt;
  return json::Value(std::move(elements));
}

// The members of the object the text begins with that read whole, up to the
// first byte that does not: a file cut short (a full disk, a copy that broke
// off) keeps every key written before the cut; of a list the cut runs into,
// the elements before it, and of a map or record, its members before it.
// A member whose value is well formed but nested deeper than the reader's
// allowance is left out whole, and the members after it read on. None when
// the text does not begin with an object or the allowance `depth` leaves no
// level to open it. `stopped`, when given, is set to where the reading
// broke off, as the reader counts lines and columns, and left as it is when
// the object's end was reached.
std::optional<json::Value::Object> members_before_the_cut(std::string_view text,
                                                          std::size_t depth = json::kDefaultDepthLimit,
                                                          std::optional<json::Position>* stopped = nullptr) {
  json::Reader r(text, depth);
  if (r.peek_ws() != '{' || !r.enter()) return std::nullopt;
  r.bump();
  json::Value::Object members;
  std::string scratch;
  bool ended = false;
  for (bool first = true;;) {
    const auto more = r.next_key(first);
    ended = more && !*more;
    if (!more || !*more) break;
    const auto key = r.read_key(scratch);
    if (!key) break;
    std::string name(*key);
    if (!r.read_colon()) break;
    const auto opening = r.peek_ws();
    const std::size_t value_start = r.offset();
    // Passing over a value takes no levels: it ends where a value too deep
    // to read ends.
    json::Reader past_it = r;
    auto value = json::parse_value(r);
    if (!value && past_it.skip_value()) {
      base::log_warn(kSettingsFileLog, "settings: ignoring `{}`, nested deeper than settings go ({})", name,
                     value.error().text());
      r = past_it;
      continue;
    }
    if (!value) {
      if (stopped) *stopped = value.error().position;
      const std::string_view rest = text.substr(value_start);
      std::optional<json::Value> kept;
      if (opening == '[') {
        kept = elements_before_the_cut(rest, r.remaining_depth());
      } else if (opening == '{') {
        if (auto inner = members_before_the_cut(rest, r.remaining_depth()); inner && !inner->empty())
          kept = json::Value(std::move(*inner));
      }
      if (kept) members.insert_or_assign(std::move(name), std::move(*kept));
      break;
    }
    if (!value_is_whole(r, *value, '}')) break;
    // As in a whole document, a key given twice keeps its last value.
    members.insert_or_assign(std::move(name), std::move(*value));
  }
  if (stopped && !ended && !*stopped) {
    // The column of the byte the reader stands at, counted from 1.
    *stopped = json::position_of(text, r.offset());
    ++(*stopped)->column;
  }
  return members;
}

// Where the text stops being well-formed UTF-8; its size when it is.
std::size_t first_invalid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto step = base::utf8_step(text, at);
    if (!step.valid) return at;
    at += step.length;
  }
  return text.size();
}

Settings read_settings_text(const std::filesystem::path& file, const std::string& text,
                            SettingsReadReport& report) {
  // The copy is made before the salvage's own messages, so the log names it
  // right after what was wrong.
  return settings_from_file_text(text, report, [&] { report.original = keep_unreadable(file, text); });
}

// A settings file that is no regular file (a named pipe would hold the start
// for ever, a link to a device would never end) or is larger than any
// settings gives the defaults. A regular one is first kept beside it, as an
// unreadable text is, since the next save replaces it.
void warn_unread_settings_file(const std::filesystem::path& file, const std::filesystem::path& settings_file,
                               const std::string& error, SettingsReadReport& report) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return;  // no file: the defaults, quietly
  base::log_warn(kSettingsFileLog, "settings: {}; using defaults", error);
  report.whole = false;
  report.damage = error;
  if (!std::filesystem::is_regular_file(file, ec)) return;
  report.original = keep_copy(settings_file, [&](const std::filesystem::path& staged) -> base::Status {
    std::error_code copy_ec;
    std::filesystem::copy_file(file, staged, std::filesystem::copy_options::overwrite_existing, copy_ec);
    if (copy_ec) return base::fail(copy_ec.message());
    std::filesystem::permissions(staged, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 copy_ec);
    return {};
  });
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

// What one element of a settings list is to a user.
std::string settings_entry_noun(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> kNouns[] = {
      {"markers", "marker"},          {"alert_rules", "alert rule"},   {"alert_polygons", "alert zone"},
      {"bookmarks", "bookmark"},      {"placefiles", "placefile"},     {"workspaces", "workspace"},
      {"plugins", "plugin"},          {"nwr_streams", "weather radio stream"},
      {"keybinds", "shortcut"},       {"palettes", "colour table"},    {"presets", "preset"},
      {"detectors", "detector setting"}, {"field_opacity", "layer opacity"},
  };
  for (const auto& [k, noun] : kNouns)
    if (k == key) return std::string(noun);
  std::string out(key);
  std::replace(out.begin(), out.end(), '_', ' ');
  if (out.ends_with('s')) out.pop_back();
  return out;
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

std::vector<std::filesystem::path> unreadable_settings_copies(const std::filesystem::path& settings_file) {
  const std::string settings_name = settings_file.filename().string();
  std::vector<std::pair<UnreadableCopyName, std::filesystem::path>> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(settings_file.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (auto name = parse_unreadable_copy_name(settings_name, it->path().filename().string()))
      found.emplace_back(std::move(*name), it->path());
  }
  std::sort(found.begin(), found.end());
  std::vector<std::filesystem::path> out;
  out.reserve(found.size());
  for (auto& [name, path] : found) out.push_back(std::move(path));
  return out;
}

std::string settings_read_notice(const SettingsReadReport& report) {
  if (report.whole) return {};
  // The reader's own words say where a value went wrong in terms of the
  // JSON; the user is told what it cost instead. A cut, bytes that are not
  // text and the system's reasons stay said.
  const std::string& damage = report.damage;
  std::string cause;
  if (damage.find("EOF") != std::string::npos)
    cause = "the file is cut short";
  else if (damage.starts_with("not UTF-8"))
    cause = "bytes that are not text " + damage.substr(std::min(damage.find("from"), damage.size()));
  else if (report.stopped_at)
    // Nothing after the damage was read, however much of the file follows.
    cause = fmt::format("unreadable from line {}, column {}", report.stopped_at->line, report.stopped_at->column);
  else if (report.keys_in_file == 0 && !damage.empty())
    cause = damage;
  std::vector<std::string> parts;
  if (report.keys_in_file == 0) parts.push_back("the defaults are used");
  // A file without markers has none to lose: "all 0 markers kept" would
  // read as if they had gone.
  const bool has_markers = report.markers && report.markers->second > 0;
  if (has_markers) {
    const auto [kept, listed] = *report.markers;
    parts.push_back(kept == listed ? fmt::format("all {} marker{} kept", listed, listed == 1 ? "" : "s")
                                   : fmt::format("{} of {} markers kept", kept, listed));
  }
  if (report.items_dropped > 0) {
    std::string entries = report.items_dropped == 1
                              ? std::string("1 entry with a bad value left out")
                              : fmt::format("{} entries with a bad value left out", report.items_dropped);
    constexpr std::size_t kNamed = 3;
    for (std::size_t i = 0; i < std::min(report.left_out.size(), kNamed); ++i)
      entries += (i == 0 ? ": " : ", ") + report.left_out[i];
    if (report.left_out.size() > kNamed) entries += fmt::format(" and {} more", report.left_out.size() - kNamed);
    parts.push_back(std::move(entries));
  }
  if (report.keys_kept < report.keys_in_file) {
    const std::size_t lost = report.keys_in_file - report.keys_kept;
    parts.push_back(lost == 1 ? std::string("1 setting could not be read and is back to its default")
                              : fmt::format("{} settings could not be read and are back to their defaults", lost));
  }
  if (cause == "the file is cut short")
    parts.push_back(fmt::format("{} setting{} read before the cut", report.keys_kept, report.keys_kept == 1 ? "" : "s"));
  else if (report.stopped_at && report.keys_in_file > 0)
    parts.push_back(fmt::format("{} setting{} read before {}; what follows is back to the defaults",
                                report.keys_kept, report.keys_kept == 1 ? "" : "s",
                                cause.starts_with("bytes") ? "them" : "it"));
  else if (parts.empty() || (parts.size() == 1 && has_markers))
    parts.push_back("every other setting kept");
  std::string text = "Settings were damaged";
  if (!cause.empty()) text += " (" + cause + ")";
  text += ": ";
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : "; ") + parts[i];
  if (report.original)
    text += "; the original is in " + report.original->string();
  else
    text += "; the original could not be kept";
  return text;
}

Settings settings_from_file_text(std::string_view text, SettingsReadReport& report,
                                 const std::function<void()>& on_damage) {
  // Text past a byte that is no UTF-8 (a cut inside a character, a damaged
  // byte) is not read; what comes before it is salvaged as any damaged text.
  const std::size_t valid = first_invalid_utf8(text);
  const std::string_view readable = text.substr(0, valid);
  if (valid == text.size()) {
    auto direct = settings_from_json_document(readable);
    if (direct) return std::move(*direct);
    base::log_warn(kSettingsFileLog, "settings parse failed ({}); salvaging what reads", direct.error().text());
    report.damage = std::string(direct.error().text());
  } else {
    base::log_warn(kSettingsFileLog, "settings file is not UTF-8 from byte {}; salvaging what reads before it",
                   valid);
    report.damage = fmt::format("not UTF-8 from byte {}", valid);
  }
  report.whole = false;
  if (on_damage) on_damage();
  std::optional<json::Position> stopped;
  const auto members = members_before_the_cut(readable, json::kDefaultDepthLimit, &stopped);
  if (members) report.stopped_at = stopped;
  if (!members) {
    base::log_warn(kSettingsFileLog, "settings file is not a JSON object; using defaults");
    return default_settings();
  }
  return salvage_settings(*members, &report);
}

Settings salvage_settings(const json::Value::Object& members, SettingsReadReport* report) {
  // Every key reads on its own, so a set of keys reads exactly when each of
  // its keys does: one read per key gives what adding the keys one at a
  // time and re-reading the whole kept set would give. A key whose value
  // does not read whole keeps what reads of it.
  Settings out = default_settings();
  std::optional<std::size_t> markers_listed;
  for (const auto& [key, value] : members) {
    const std::size_t index = settings_field_index(key);
    if (index >= kSettingsFieldCount) continue;
    if (report) ++report->keys_in_file;
    if (auto one = read_one_key(key, value)) {
      take_settings_field(out, *one, index);
      if (report) ++report->keys_kept;
      if (key == "markers") markers_listed = out.markers.size();
      continue;
    }
    auto part = salvage_settings_field(out, index, value);
    if (!part) {
      base::log_warn(kSettingsFileLog, "settings: ignoring unreadable value for `{}`", key);
      continue;
    }
    base::log_warn(kSettingsFileLog, "settings: kept what reads of `{}`, {} damaged item(s) left out", key,
                   part->dropped);
    if (key == "markers") markers_listed = part->listed;
    if (report) {
      ++report->keys_kept;
      report->items_dropped += part->dropped;
      const std::string noun = settings_entry_noun(key);
      for (const auto& name : part->named) report->left_out.push_back("the " + noun + " " + name);
      if (part->named.empty()) report->left_out.push_back("in the " + noun + "s");
    }
  }
  if (report && markers_listed) report->markers = std::pair{out.markers.size(), *markers_listed};
  return out;
}

Settings read_settings_as_stored(SettingsReadReport* report) {
  SettingsReadReport local;
  SettingsReadReport& r = report ? *report : local;
  Settings s = default_settings();
  if (const auto file = settings_file_path()) {
    const auto target = settings_target(*file);
    if (target.foreign) {
      // Not ours to read, nor to copy beside the settings.
      base::log_warn(kSettingsFileLog, "settings: {} links to {}, a file of another user; using defaults",
                     file->string(), target.unfollowed_link->string());
    } else if (auto text = base::read_regular_file(target.path, kMaxSettingsFileBytes)) {
      s = read_settings_text(*file, *text, r);
    } else {
      warn_unread_settings_file(target.path, *file, text.error(), r);
    }
  }
  return s;
}

LoadedSettings load_settings_reporting(IdFillSave save) {
  // Each save killed before its rename left a temporary of its own that no
  // later save reuses: the start takes them away.
  if (const auto file = settings_file_path()) {
    std::size_t removed = base::remove_stale_atomic_temps(*file, kStaleSettingsTempAge);
    removed += base::remove_stale_atomic_temps(unreadable_settings_copy_path(*file), kStaleSettingsTempAge);
    if (removed > 0) base::log_info(kSettingsFileLog, "settings: removed {} unfinished save(s)", removed);
  }
  LoadedSettings out;
  out.settings = read_settings_as_stored(&out.report);
  for (Marker& m : out.settings.markers) {
    if (!m.id.empty()) continue;
    m.id = new_short_id();
    out.ids_filled = true;
  }
  if (out.ids_filled && save == IdFillSave::Now) save_settings(out.settings);
  return out;
}

Settings load_settings() {
  return load_settings_reporting().settings;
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
