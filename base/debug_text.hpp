#pragma once
// Texts in the debugging forms of error values: a string in double quotes
// with quotes, backslashes and control characters escaped.

#include <string>
#include <string_view>

namespace base {

std::string debug_quoted(std::string_view s);

}  // namespace base
