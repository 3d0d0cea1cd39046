#include "app/ui/radar_tools/radar_tools_body.hpp"

#include <cmath>

#include "app/ui/radar_tools/radar_tools_state.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

RadarToolsOutcome draw_radar_tools_body(UiState& ui, const RadarToolsView& view, ImDrawCallback paint,
                                        void* paint_data) {
  RadarToolsOutcome out;
  // The wind profile's and the section's pages stand for a switch and a
  // section of the record, so their close is an outcome, not a flag here.
  if (view.wind_profile) {
    bool open = true;
    show_vad_profile_window(ui.drawer, open, *view.wind_profile);
    out.wind_profile_closed = !open;
  }
  if (view.cross_section) {
    bool open = true;
    const auto page = show_cross_section_window(ui.drawer, open, *view.cross_section);
    if (!open)
      out.cross_section_closed = true;
    else if (page && page->moment)
      out.section_moment = page->moment;
  }
  if (view.volume3d && ui.radar_tools->volume3d.open)
    out.volume3d = show_cross_section_3d_window(ui.drawer, ui.radar_tools->volume3d.open, *view.volume3d, paint, paint_data);
  // One drawer entry in two forms: the notice while there is no picture.
  if (view.cappi_open && ui.radar_tools->cappi.open) {
    if (!view.cappi) {
      open_cappi_slice_window(ui.drawer, ui.radar_tools->cappi.open);
    } else {
      const auto page = show_cappi_slice_window(ui.drawer, ui.radar_tools->cappi.open, *view.cappi);
      if (page && page->height_km && std::isfinite(*page->height_km)) out.cappi_height_km = page->height_km;
    }
  }
  if (view.layers && ui.radar_tools->layer_manager.open) {
    const auto page = show_layer_window(ui.drawer, ui.radar_tools->layer_manager.open, *view.layers);
    if (page && page->changed) out.layers = page->model;
  }
  return out;
}

}  // namespace gustline
