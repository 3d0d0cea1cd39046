#pragma once
// The settings file, settings.json in the config folder: loaded at start
// (never failing: a missing file gives the defaults, a damaged one is
// salvaged key by key) and saved whole and atomically, readable by the user
// only, since it holds service keys and passwords.
//
// A file that does not read is first kept beside the original under a name
// with the time in it (settings.json.20261217-211018.bad; the newest five
// such copies stay), so the next save cannot destroy what the user had. A
// damaged or cut-off file keeps every key that reads before the damage, of a
// list the damage runs into the elements before it, and of a key whose value
// does not read whole what reads of it (salvage_value.hpp): one bad element
// costs that element alone. Text past a byte that is no UTF-8 is damage like
// any other. Only a regular file of at most 64 MB is read: a named
// pipe or a link to a device gives the defaults at once. A settings file that
// is a link to a file of the link's owner is read and saved through the link;
// a link to another user's file is neither read nor written through, and a
// save replaces it with a file of its own (both logged).

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/settings.hpp"
#include "base/json_value.hpp"
#include "base/result.hpp"

namespace gustline {

// settings.json in the config folder, or nothing without one.
std::optional<std::filesystem::path> settings_file_path();
// Where a copy of an unreadable settings file is written before it takes its
// stamped name (and where older versions kept their one copy).
std::filesystem::path unreadable_settings_copy_path(const std::filesystem::path& settings_file);
// The copies kept of unreadable settings files, oldest first.
std::vector<std::filesystem::path> unreadable_settings_copies(const std::filesystem::path& settings_file);
inline constexpr std::size_t kKeptUnreadableCopies = 5;

// How the settings file read: whole (or absent), or what was kept of it.
struct SettingsReadReport {
  bool whole = true;
  // What was wrong, in the reader's or the system's words.
  std::string damage;
  // Keys taken from the file, whole or in part.
  std::size_t keys_kept = 0;
  // List elements, map entries and record fields left out of the keys kept.
  std::size_t items_dropped = 0;
  // Where the file as it was is kept; none when it could not be copied (or
  // is no regular file).
  std::optional<std::filesystem::path> original;
  // Settings keys the file held (of what was read before any cut).
  std::size_t keys_in_file = 0;
  // Of the markers the file listed, those kept; none without markers.
  std::optional<std::pair<std::size_t, std::size_t>> markers;
  // What lost something, as the user finds it: "the marker “Bad”".
  std::vector<std::string> left_out;
  // Where the reading stopped at damage short of the object's end (a byte no
  // string may hold, bytes that are not text, a cut): whatever the file held
  // from there on is back to its defaults. None when it read to the end.
  std::optional<base::json::Position> stopped_at;
};
// The one line the window shows for a read that was not whole, in the
// user's terms ("Settings were damaged: all 51 markers kept; 1 entry with a
// bad value left out: the marker “Bad”; the original is in …"); empty for a
// whole one.
std::string settings_read_notice(const SettingsReadReport& report);

struct LoadedSettings {
  Settings settings;
  SettingsReadReport report;
  // Markers without an id were given one: the settings want saving.
  bool ids_filled = false;
};

// Reads the settings file; see the header comment. Markers without an id
// are given one, and the settings are then saved once, at once or (for the
// window, whose saves run off its frame thread) by the caller. First removes
// what saves killed before their rename left behind (older than a minute).
enum class IdFillSave { Now, ByCaller };
LoadedSettings load_settings_reporting(IdFillSave save = IdFillSave::Now);
Settings load_settings();
// The same record without the id filling and so without any write: for
// jobs that must leave the file as it is (the rules dry run).
Settings read_settings_as_stored(SettingsReadReport* report = nullptr);

// Writes the settings file; failures are logged, never raised.
void save_settings(const Settings& s);
// The same, telling the caller whether the file was written, so a failed
// save can be tried again. Without a config folder nothing is written and
// that counts as done.
base::Status try_save_settings(const Settings& s);
// The same into the settings file of a given config folder.
void save_settings_in(const std::filesystem::path& config_dir, const Settings& s);
base::Status try_save_settings_in(const std::filesystem::path& config_dir, const Settings& s);

// The settings a file's text gives: read whole, or what the salvage keeps
// (`report` says which, and what was wrong; `on_damage` runs first when the
// text does not read whole). Touches no file.
Settings settings_from_file_text(std::string_view text, SettingsReadReport& report,
                                 const std::function<void()>& on_damage = {});

// The keys of a parsed settings object that read, each on its own, and of
// the others what reads of them (salvage_value.hpp); every other key at its
// default. A key of which nothing reads is logged and dropped. Counts into
// `report` when given.
Settings salvage_settings(const base::json::Value::Object& members, SettingsReadReport* report = nullptr);

}  // namespace gustline
