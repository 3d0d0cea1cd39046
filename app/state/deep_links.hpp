#pragma once
// Deep links applied to the window: GUSTLINE_GOTO once at construction, and
// goto.txt (left by a second start) at construction and whenever the frame
// polls. Both move only the active pane.

#include <optional>
#include <string>
#include <string_view>

#include "base/clock.hpp"

namespace gustline {

struct AppMapState;

// Moves the active pane to a site (empty: keeps its site), a view centre, a
// zoom and a time (none: live at the newest frame), and marks it for reload.
void point_active_pane_at_site(AppMapState& app, std::string_view site, double lon, double lat, double zoom,
                               std::optional<base::SysTime> time);

// Reads a link and applies it to the active pane; a link that does not read
// is logged and changes nothing. When it read: the site it named (empty
// when it kept the pane's).
std::optional<std::string> apply_goto_link(AppMapState& app, std::string_view text);

// Reads goto.txt, deletes it and applies its link. No file, an unreadable
// one or one that is not UTF-8: nothing happens. As apply_goto_link.
std::optional<std::string> take_pending_goto_link(AppMapState& app);

}  // namespace gustline
