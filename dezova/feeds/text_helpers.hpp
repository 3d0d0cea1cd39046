#pragma once
// Small text helpers shared by the local server, speech and the camera readers.

#include <optional>
#include <string>
#include <string_view>

#include "base/json_value.hpp"

namespace dezova {

// Appends `word` to `out`, expanded when it is an all-capital abbreviation of
// the speech table ("SVR" -> "severe"), and empties `word`.
void expand_text_abbreviations(std::string& word, std::string& out);

// The speech form of a whole text: letters gather into words, which are
// expanded; every other character is copied as it stands.
std::string expand_abbreviations_in_text(std::string_view text);

// A string member of an object that, trimmed, begins with "http" and is at
// least four bytes long; nothing otherwise.
std::optional<std::string> json_http_url_field(const base::json::Value* value, std::string_view name);

}  // namespace dezova
