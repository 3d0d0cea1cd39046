/*
 * Works out the crosshair and chip for one frame; in streamer mode or with the Interrogate tool
 * the step keeps its defaults, so Escape ends nothing then.
 */
#include "app/frame/map_tool_step.hpp"

#include "app/state/app_map.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

MapToolStep map_tool_chip_phase(const AppMapState& app, const AppUi& ui, bool escape_pressed, ImU32 accent,
                                bool dark) {
  MapToolStep step;
  if (ui.ui->streamer_mode || app.tool == MapTool::Interrogate) return step;
  if (escape_pressed) {
    step.chip.end_tool = true;
    return step;
  }
  step.crosshair = true;
  const auto view = build_map_tool_chip(app.tool, accent, app.draw_color, !app.draw_strokes.empty());
  // Without a view the chip stays at its default, but the crosshair remains.
  if (view)
    step.chip = host_map_tool_chip(*view, map_tool_chip_corner(ImGui::GetIO().DisplaySize, app.map_overlay_rects), dark);
  return step;
}

}  // namespace gustline
