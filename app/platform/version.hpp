#pragma once

#include <string>
#include <string_view>

namespace gustline {

// The program's version as printed by --version.
inline constexpr std::string_view kVersion = "0.12.0-beta.1";

// "gustline 0.12.0-beta.1"
std::string_view version_line();

}  // namespace gustline
