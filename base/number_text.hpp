#pragma once
// Numbers read from and written to plain text: command-line values, report
// lines, environment variables. One grammar for every reader, and one form for
// every report number.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// Unsigned decimal: an optional "+", then one or more ASCII digits, no overflow.
std::optional<std::uint64_t> parse_u64(std::string_view text);
std::optional<std::uint32_t> parse_u32(std::string_view text);
std::optional<std::uint8_t> parse_u8(std::string_view text);

// Decimal or exponent notation with an optional sign, or inf/infinity/nan in
// any case. No blanks, no hex, no locale. Out-of-range magnitudes become
// infinity or zero.
std::optional<double> parse_f64(std::string_view text);
// The same syntax, rounded once to a 32-bit float.
std::optional<float> parse_f32(std::string_view text);

// The plain form of a report number: the shortest digits that read back to the
// same value, always positional (never an exponent), no point when the value
// is whole; "NaN", "inf", "-inf" for the others. A float is shortest as a float.
std::string plain_number(double v);
std::string plain_number(float v);

// Fixed notation with exactly `decimals` digits after the point, rounded to
// nearest with ties to even on the exact stored value (printf's "%.Nf").
std::string fixed_number(double v, int decimals);

}  // namespace base
