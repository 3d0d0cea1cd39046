#pragma once
// Chase mode's two helpers: warming the volume cache for the radar the chase
// is heading into, and reading a numeric attribute of a GPX track point.

#include <optional>
#include <string>
#include <string_view>

#include "base/clock.hpp"
#include "base/runtime.hpp"

namespace gustline {

// Downloads the site's newest volume of the current UTC day into the volume
// cache; logs at debug level only, hands nothing back.
void warm_chase_site(base::Runtime& runtime, std::string site, const base::Clock& clock = base::clock());

// The number in `key="..."` (any quote character) after the first occurrence
// of `key` in `text`; nothing when it is missing or unreadable.
std::optional<double> read_chase_log_field(std::string_view text, std::string_view key);

}  // namespace gustline
