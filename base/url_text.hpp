#pragma once
// Text placed into a URL.

#include <string>
#include <string_view>

namespace base {

// Percent-encoding with only A-Z a-z 0-9 - . _ ~ kept, upper-case hex: the
// result is one path segment or query value whatever the text holds.
std::string percent_encode(std::string_view text);

}  // namespace base
