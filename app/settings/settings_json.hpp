#pragma once
// The two serialised forms of the settings: the settings file's text, written
// member by member in declaration order, and the in-memory JSON value of the
// cloud sync, whose objects keep their members sorted by key and whose 32-bit
// floats hold their exact 64-bit value.
//
// A list element that holds a number that is not finite (a marker's
// latitude, a pane's zoom, a ring point) has no readable JSON form; it is
// left out of both forms, so the rest of its key still reads back. An
// optional view or threshold that is not finite is written as absent, a
// detector threshold as its default.

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "app/settings/settings.hpp"
#include "base/json_value.hpp"
#include "base/json_writer.hpp"
#include "base/result.hpp"

namespace gustline {

// Writes the record as one JSON object through `w` (pretty or compact).
void write_settings_json(const Settings& s, base::json::Writer& w);
// The settings file's text: pretty, two-space indent, no final line break.
std::string settings_file_text(const Settings& s);

// The JSON value of all keys (109 members while `web_files` is empty).
base::Result<base::json::Value> settings_to_json_value(const Settings& s);

// The keys that stay on each machine, in the order the settings table marks them.
inline constexpr std::size_t kDeviceLocalKeyCount =
    static_cast<std::size_t>(std::ranges::count_if(kSettingsFields, &SettingsField::device_local));
inline constexpr std::array<std::string_view, kDeviceLocalKeyCount> DEVICE_LOCAL_KEYS = [] {
  std::array<std::string_view, kDeviceLocalKeyCount> keys{};
  std::size_t n = 0;
  for (const SettingsField& f : kSettingsFields)
    if (f.device_local) keys[n++] = f.key;
  return keys;
}();

// A copy of `v` without the device-local keys (other kinds are copied as they are).
base::json::Value strip_device_local_keys(const base::json::Value& v);

// The first half of applying a copy pulled from the cloud drive: this
// machine's device-local keys replace the pulled copy's (a key the current
// value lacks is removed from the copy). Either value not being an object is
// the error "synced settings are not an object".
base::Result<base::json::Value> carry_device_local_keys(const base::json::Value& current,
                                                        base::json::Value pulled);

// The record with every non-finite number handled as the header says.
Settings with_finite_numbers(const Settings& s);

}  // namespace gustline
