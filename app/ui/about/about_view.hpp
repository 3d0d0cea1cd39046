#pragma once
// What the "About Gustline" page shows of the release check: the row's text
// (a spinner beside it while checking) and, for a newer release, the
// version the green row offers to download.

#include <optional>
#include <string>

#include "app/tasks/release_check.hpp"

namespace gustline {

// The release-check row: its text and whether it is the checking row or the
// green update row with its "Download" link (then `newer` is its version).
struct AboutCheckRow {
  std::string text;
  bool checking = false;
  bool update = false;
  std::optional<std::string> newer;
};
AboutCheckRow about_check_row(const ReleaseStatus& status);

}  // namespace gustline
