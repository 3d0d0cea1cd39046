#pragma once
// The hand-off file of deep links: a later start leaves its link there
// (app/main/instance) and the running window picks it up (app/state/deep_links).
// It sits below both so neither includes the other.

#include <filesystem>
#include <optional>

namespace gustline {

// The cache folder joined with "goto.txt"; none when the folder has no name.
std::optional<std::filesystem::path> goto_link_path();

}  // namespace gustline
