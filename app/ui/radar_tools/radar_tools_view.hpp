#pragma once
// What the radar tool pages show, from the record: the wind profile while
// the Hodo overlay is on, the cross-section while one is built, the 3D view,
// the CAPPI slice (its notice while there is no picture) and the Layer
// Manager while each is open.

#include <optional>

#include "app/render/ui_texture.hpp"
#include "app/state/app_parts.hpp"
#include "app/ui/radar_tools/layer_manager_page.hpp"
#include "app/ui/radar_tools/radar_tool_pages.hpp"
#include "app/ui/radar_tools/wind_profile_page.hpp"

namespace gustline {

struct RadarToolsView {
  std::optional<WindProfileWindowView> wind_profile;
  std::optional<CrossSectionWindowView> cross_section;
  std::optional<Volume3dWindowView> volume3d;
  bool cappi_open = false;
  std::optional<CappiWindowView> cappi;  // none while open: the notice
  std::optional<LayerWindowModel> layers;
};

// A texture as the pages draw it; no texture, an empty picture.
ToolPicture radar_tools_picture(const SharedUiTexture& texture);

RadarToolsView radar_tools_view(const AppMapState& map, const AppFeeds& feeds, const AppSettings& settings,
                                const AppUi& ui);

}  // namespace gustline
