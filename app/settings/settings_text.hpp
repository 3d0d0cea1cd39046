#pragma once
// The whole settings record read straight from JSON text: the object form
// the program writes (keys in any order, unknown keys passed over, a key
// given twice refused, absent keys at their defaults) and the positional
// array form (the values of the keys in declaration order; a short array
// leaves the later keys at their defaults).

#include <string_view>

#include "app/settings/settings.hpp"
#include "base/json_reader.hpp"

namespace gustline {

// Reads the record at the reader and leaves the reader just after it; what
// follows is the caller's to check. Errors carry their line and column.
base::json::Expected<Settings> settings_from_json_text(base::json::Reader& r);

// A whole text holding the record and nothing after it but white space.
base::json::Expected<Settings> settings_from_json_document(std::string_view text);

}  // namespace gustline
