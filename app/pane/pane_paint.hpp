#pragma once
// A pane's map frame on its way to the renderer: built by the pane frame,
// painted by the UI's draw callback over the pane rectangle.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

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
  // Where on screen (points) those pixels change when a loop step onto a
  // kept picture tells (the renderer's `layer_picture_change`): the window
  // paints again only there. None: all of `rect`.
  std::optional<PaneRect> redraw_area;
  // While its loop plays: the renderer's `layer_picture_serial` of the
  // picture that shows the frame (0: none, the layers are drawn for it).
  std::uint64_t picture = 0;
  // The toolkit's painter ran the pane's callback this frame (the frame is
  // prepared and its picture shown).
  bool painted = false;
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

// A box of the pane's pixels (from its bottom left, as `pane_pixels` places
// the pane) in the display's points, grown to whole pixels.
inline PaneRect pane_pixel_box_points(const PanePixels& pane, std::int32_t x, std::int32_t y, std::int32_t width,
                                      std::int32_t height, float display_height, float scale_x, float scale_y) {
  const float sx = scale_x > 0 ? scale_x : 1.0f, sy = scale_y > 0 ? scale_y : 1.0f;
  PaneRect r;
  r.min_x = static_cast<float>(pane.x + x) / sx;
  r.max_x = static_cast<float>(pane.x + x + width) / sx;
  r.min_y = display_height - static_cast<float>(pane.y + y + height) / sy;
  r.max_y = display_height - static_cast<float>(pane.y + y) / sy;
  return r;
}

}  // namespace gustline
