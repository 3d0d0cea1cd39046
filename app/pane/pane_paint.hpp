#pragma once
// A pane's map frame on its way to the renderer: built by the pane frame,
// painted by the UI's draw callback over the pane rectangle.

#include <memory>

#include "app/pane/camera.hpp"
#include "app/render/map_frame.hpp"

namespace gustline {

class MapRenderer;

struct PanePaint {
  std::shared_ptr<MapRenderer> renderer;
  MapFrame frame;
  PaneRect rect;  // points
};

}  // namespace gustline
