#pragma once
// Small helpers shared by the command line, the local server, the deep links,
// speech and the camera readers.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "dezova/radar/moment.hpp"

namespace dezova {

// "ref", "vel", "sw", "zdr", "phi", "kdp", "rho", "cc" in any case; nothing otherwise.
std::optional<Moment> parse_radar_moment_name(std::string_view text);

// Appends `word` to `out`, expanded when it is an all-capital abbreviation of
// the speech table ("SVR" -> "severe"), and empties `word`.
void expand_text_abbreviations(std::string& word, std::string& out);

// The speech form of a whole text: letters gather into words, which are
// expanded; every other character is copied as it stands.
std::string expand_abbreviations_in_text(std::string_view text);

// A string member of an object that, trimmed, begins with "http" and is at
// least four bytes long; nothing otherwise.
std::optional<std::string> json_http_url_field(const nlohmann::json* value, std::string_view name);

}  // namespace dezova
