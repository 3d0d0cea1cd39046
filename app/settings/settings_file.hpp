#pragma once
// The settings file, settings.json in the config folder: loaded at start
// (never failing: a missing file gives the defaults, a damaged one is
// salvaged key by key) and saved whole and atomically, readable by the user
// only, since it holds service keys and passwords.
//
// A file that does not read is first kept beside the original as
// settings.json.bad (the newest such file only), so the next save cannot
// destroy what the user had; a damaged or cut-off file keeps every key that
// reads in whole before the damage, and of a list the damage runs into, the
// elements before it. Only a regular file of at most 64 MB is read: a named
// pipe or a link to a device gives the defaults at once. A settings file that
// is a link to a file of the link's owner is read and saved through the link;
// a link to another user's file is neither read nor written through, and a
// save replaces it with a file of its own (both logged).

#include <filesystem>
#include <optional>

#include "app/settings/settings.hpp"
#include "base/json_value.hpp"
#include "base/result.hpp"

namespace gustline {

// settings.json in the config folder, or nothing without one.
std::optional<std::filesystem::path> settings_file_path();
// Where an unreadable settings file is kept.
std::filesystem::path unreadable_settings_copy_path(const std::filesystem::path& settings_file);

// Reads the settings file; see the header comment. Markers without an id
// are given one, and the settings are then saved once. First removes what
// saves killed before their rename left behind (older than a minute).
Settings load_settings();
// The same record without the id filling and so without any write: for
// jobs that must leave the file as it is (the rules dry run).
Settings read_settings_as_stored();

// Writes the settings file; failures are logged, never raised.
void save_settings(const Settings& s);
// The same, telling the caller whether the file was written, so a failed
// save can be tried again. Without a config folder nothing is written and
// that counts as done.
base::Status try_save_settings(const Settings& s);
// The same into the settings file of a given config folder.
void save_settings_in(const std::filesystem::path& config_dir, const Settings& s);
base::Status try_save_settings_in(const std::filesystem::path& config_dir, const Settings& s);

// The keys of a parsed settings object that read, each on its own; every
// other key at its default. A key whose value does not read is logged and
// dropped.
Settings salvage_settings(const base::json::Value::Object& members);

}  // namespace gustline
