#pragma once

#include <string>
#include <string_view>

namespace gustline {

// The program's version as printed by --version.
inline constexpr std::string_view kVersion = "0.12.0-beta.1";

// The project's page (sources, releases, issues) and its newest release.
inline constexpr std::string_view kProjectPage = "https://github.com/gustline/gustline";
inline constexpr std::string_view kLatestReleasePage = "https://github.com/gustline/gustline/releases/latest";

// "gustline 0.12.0-beta.1"
std::string_view version_line();

}  // namespace gustline
