#pragma once
// The radar tool pages of the side drawer in their order: the wind profile,
// the cross-section, the 3D view, the CAPPI slice, then the Layer Manager.
// They write only their own open flags (and the drawer's book); what the
// user did comes back as one outcome for the apply step.

#include <cstdint>
#include <optional>

#include <imgui.h>

#include "app/ui/radar_tools/radar_tools_view.hpp"

namespace gustline {

struct UiState;

struct RadarToolsOutcome {
  bool wind_profile_closed = false;   // the Hodo overlay goes off
  bool cross_section_closed = false;  // the section, its points and its build go
  std::optional<std::uint8_t> section_moment;
  std::optional<Volume3dOutcome> volume3d;
  std::optional<float> cappi_height_km;
  std::optional<LayerWindowModel> layers;  // the Layer Manager's edited model
};

// `paint` with `paint_data` paints the 3D view's volume in its rectangle.
RadarToolsOutcome draw_radar_tools_body(UiState& ui, const RadarToolsView& view, ImDrawCallback paint,
                                        void* paint_data);

}  // namespace gustline
