#pragma once
// Splitting a line of a feed's or product's text into its white-space-separated
// tokens, shared by the readers of observation tables and radar product texts.

#include <string_view>
#include <vector>

namespace dezova {

// The tokens of `text` in order, each a slice of it. White space is every
// character with the Unicode White_Space property (ASCII tab to carriage
// return and space, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000); empty tokens are dropped.
std::vector<std::string_view> split_whitespace_tokens(std::string_view text);

// Length in bytes of the white-space character at the start of `text`, 0 when
// it does not begin with one.
std::size_t whitespace_length(std::string_view text);

// `text` without the white space (the same characters) at either end.
std::string_view trim_whitespace(std::string_view text);

// The lines of a text split at line feeds, each without one carriage return
// at its end; a final line feed starts no further line.
std::vector<std::string_view> split_lines(std::string_view text);

// The pieces of `text` between the separators, empty ones kept: "a,,b" gives
// "a", "", "b"; an empty text gives one empty piece.
std::vector<std::string_view> split_at(std::string_view text, char separator);

}  // namespace dezova
