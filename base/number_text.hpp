#pragma once
// Numbers read from texts a person typed or a link carried (command line,
// deep links): the grammar is checked here, so the C library's conversion
// never sees hex, "nan(...)", leading blanks or a locale's decimal point.

#include <cstdint>
#include <optional>
#include <string_view>

namespace base {

// Unsigned decimal: an optional "+", then one or more ASCII digits, no overflow.
std::optional<std::uint64_t> parse_u64(std::string_view text);

// Decimal or exponent notation with an optional sign, or inf/infinity/nan in
// any case. Out-of-range magnitudes become infinity or zero.
std::optional<double> parse_f64(std::string_view text);
// The same syntax, rounded once to a 32-bit float.
std::optional<float> parse_f32(std::string_view text);

}  // namespace base
