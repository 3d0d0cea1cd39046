#include "app/frame/map_tool_step.hpp"

#include "app/state/app.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

MapToolStep map_tool_chip_phase(App& app, bool escape_pressed, ImU32 accent, bool dark) {
  MapToolStep step;
  if (app.ui->streamer_mode || app.tool == MapTool::Interrogate) return step;
  if (escape_pressed) {
    app.tool = MapTool::Interrogate;
    return step;
  }
  step.crosshair = true;
  const auto view = build_map_tool_chip(app.tool, accent, app.draw_color, !app.draw_strokes.empty());
  if (view) step.chip = host_map_tool_chip(*view, ImGui::GetIO().DisplaySize, dark);
  return step;
}

void apply_map_tool_chip_outcome(App& app, const MapToolChipOutcome& outcome) {
  if (outcome.pen) app.draw_color = *outcome.pen;
  if (outcome.clear)
    app.draw_strokes.clear();
  else if (outcome.undo && !app.draw_strokes.empty())
    app.draw_strokes.pop_back();
}

}  // namespace gustline
