#pragma once
// A pane's map frame on its way to the renderer: built by the pane frame,
// painted by the UI's draw callback over the pane rectangle.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "app/pane/camera.hpp"
#include "app/render/map_frame.hpp"

namespace gustline {

class MapRenderer;

struct PanePaint {
  std::shared_ptr<MapRenderer> renderer;
  MapFrame frame;
  PaneRect rect;  // points
  // The pane's picture on screen cannot stand for this frame (the
  // renderer's `layer_picture_changes` when the frame was built: its layers
  // are drawn again, or a loop step shows another kept picture): the window
  // draws anew.
  bool redraw_layers = true;
};

// The pane's rectangle in framebuffer pixels from the window's bottom left,
// as the paint and the redraw check both take it.
struct PanePixels {
  int x = 0, y = 0;
  std::uint32_t width = 0, height = 0;
};
inline PanePixels pane_pixels(const PaneRect& rect, float display_x, float display_y, float display_height,
                              float scale_x, float scale_y) {
  PanePixels p;
  p.x = static_cast<int>((rect.min_x - display_x) * scale_x);
  p.y = static_cast<int>((display_height - (rect.max_y - display_y)) * scale_y);
  p.width = static_cast<std::uint32_t>(std::max(rect.width() * scale_x, 0.0f));
  p.height = static_cast<std::uint32_t>(std::max(rect.height() * scale_y, 0.0f));
  return p;
}

}  // namespace gustline
