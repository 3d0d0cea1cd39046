#pragma once
// UTF-8 validation of text read from files and the network.

#include <string_view>

namespace base {

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF, no sequence cut off at the end.
bool is_valid_utf8(std::string_view s);

}  // namespace base
