/*
 * Applies one frame's outcome in a fixed order: delete, add, then jump. A bookmark added in the
 * same frame as a jump therefore records the view before the jump moves it.
 */
#include "app/ui/event_library/event_library_apply.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "app/pane/pane_scan.hpp"
#include "app/state/app_map.hpp"
#include "app/state/deep_links.hpp"

namespace gustline {

void apply_event_library_outcome(AppMapState& app, std::vector<Bookmark>& bookmarks,
                                 const EventLibraryOutcome& o, ActionHost& host) {
  // An index past the end is ignored.
  if (o.bookmark_delete && *o.bookmark_delete < bookmarks.size())
    bookmarks.erase(bookmarks.begin() + static_cast<std::ptrdiff_t>(*o.bookmark_delete));
  if (o.bookmark_request && app.active_pane < app.panes.size()) {
    const Pane& p = app.panes[app.active_pane];
    std::optional<std::string> shown;
    if (p.scan && !p.scan->name.empty()) shown = p.scan->name;
    // An empty result adds nothing.
    if (auto b = bookmark_of_view(p.site, shown, p.center_x, p.center_y, p.zoom, *o.bookmark_request,
                                  bookmarks.size()))
      bookmarks.push_back(std::move(*b));
  }
  if (o.jump && !app.panes.empty()) {
    const EventJump& j = *o.jump;
    point_active_pane_at_site(app, j.site, j.lon, j.lat, j.zoom, j.time);
    if (j.replay_minutes != 0 && j.time) {
      // The index is held to the last pane: 4 with two panes becomes 1.
      app.panes[std::min(app.active_pane, app.panes.size() - 1)].span_min = j.replay_minutes;
      // Both overlays go on before the refresh, so the host is called with them already set.
      overlay_on(app.overlays, OverlayKind::Alerts) = true;
      overlay_on(app.overlays, OverlayKind::StormReports) = true;
      host.refresh_visible_warnings();
    }
  }
}

}  // namespace gustline
