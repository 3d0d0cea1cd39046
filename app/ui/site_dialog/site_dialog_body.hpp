#pragma once
// The radar site dialog, "Select Radar Site": a filter bar with "None" and
// "Home", and a table of the sites with a preset star, identifier, city,
// state, network and distance, sortable by four of its columns. The body
// edits only the dialog's own state and reports what the user did.

#include <optional>
#include <string>
#include <vector>

#include "app/ui/site_dialog/site_dialog_view.hpp"

namespace gustline {

inline constexpr const char* kSiteDialogTitle = "Select Radar Site";

struct SiteDialogOutcome {
  bool clear_site = false;  // "None"
  bool home_site = false;   // "Home"
  std::optional<std::string> toggle_preset;
  std::optional<std::string> pick;
  bool operator==(const SiteDialogOutcome&) const = default;
};

// A click on a sort button: the current column flips the order, another one
// becomes the column, ascending.
void click_site_sort(SiteDialogState& dialog, SiteSortKey key);

// The body, inside the window or page the caller began.
SiteDialogOutcome site_dialog_body(SiteDialogState& dialog, const std::vector<SiteRow>& rows);

// The dialog, a window of its own in the middle of the screen (none while
// collapsed); its own state (filter, sort) is written here, and its close
// resets `dialog`. The rest waits for the apply.
std::optional<SiteDialogOutcome> draw_site_dialog(std::optional<SiteDialogState>& dialog,
                                                  const std::vector<SiteRow>& rows);

}  // namespace gustline
