/*
 * Turns the pane list and an area size into rectangles, moment rows and outlines for a caller to
 * draw, changing nothing in the map state.
 */
#include "app/ui/map_pane/map_pane_view.hpp"

#include "app/pane/pane_layout.hpp"
#include "app/state/app_map.hpp"

namespace gustline {

MapPaneView map_pane_view(const AppMapState& map, const Settings& settings, float width, float height) {
  MapPaneView view;
  view.rects = pane_rectangles(PaneRect{0, 0, width, height}, map.panes.size());
  for (std::size_t i = 0; i < view.rects.size(); ++i)
    view.moment_rows.push_back(moment_row_view(map.panes[i]));
  // A lone pane leaves outlines empty; otherwise outlines[i] belongs to rects[i].
  if (map.panes.size() > 1) {
    const auto active = active_pane_outline(settings.theme, settings.accent);
    for (std::size_t i = 0; i < view.rects.size(); ++i) {
      const bool is_active = i == map.active_pane;
      view.outlines.push_back(
          {view.rects[i], is_active ? active : kInactivePaneOutline, is_active ? 2.0f : 1.0f});
    }
  }
  return view;
}

}  // namespace gustline
