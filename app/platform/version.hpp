#pragma once

#include <string>
#include <string_view>

#include "app/platform/version_text.hpp"

namespace gustline {

// The program's version as printed by --version; set in the top-level CMakeLists.
inline constexpr std::string_view kVersion = GUSTLINE_VERSION_TEXT;

// The project's page (sources, releases, issues) and its newest release.
inline constexpr std::string_view kProjectPage = "https://github.com/gustline/gustline";
inline constexpr std::string_view kLatestReleasePage = "https://github.com/gustline/gustline/releases/latest";

// "gustline 0.12.0-beta.1"
std::string_view version_line();

}  // namespace gustline
