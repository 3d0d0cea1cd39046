/*
 * Writes the chip's outcome into the map state; "Clear" wins over "Undo", which drops the newest
 * stroke and does nothing without one.
 */
#include "app/ui/map_tool_chip/map_tool_chip_apply.hpp"

#include "app/state/app_map.hpp"

namespace gustline {

void apply_map_tool_chip_outcome(AppMapState& app, const MapToolChipOutcome& outcome) {
  if (outcome.end_tool) set_map_tool(app, MapTool::Interrogate);
  if (outcome.pen) app.draw_color = *outcome.pen;
  if (outcome.clear)
    app.draw_strokes.clear();
  else if (outcome.undo && !app.draw_strokes.empty())
    app.draw_strokes.pop_back();
}

}  // namespace gustline
