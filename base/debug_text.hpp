#pragma once
// Texts in the debugging forms of error values and in warnings that show
// outside input: in double quotes, with quotes and backslashes escaped, \0,
// \t, \r and \n written so, and every other control, format character,
// combining mark, private-use or non-character code point as \u{hex}.
// Ill-formed UTF-8 shows as U+FFFD.

#include <string>
#include <string_view>

namespace base {

std::string debug_quoted(std::string_view s);

}  // namespace base
