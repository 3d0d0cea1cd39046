#pragma once
// The window's picture: the toolkit's lists are painted into a texture the
// window keeps, and the texture is copied onto the window's back buffer; or,
// where the back buffer keeps what it shows, painted onto it directly. A
// frame where little changed paints again only the area that did (a pulsing
// outline, the pointer's readout); the rest of the picture stands as the
// last frame left it. Needs the window's GL context current.

#include <array>
#include <cstdint>
#include <optional>

#include "app/frame/drawn_frame.hpp"
#include "app/render/gl_handle.hpp"

namespace gustline {

class WindowPicture {
 public:
  // Paints `data` (all of it, or only `area` when the picture holds the last
  // frame) and copies the picture onto the framebuffer `target` (the
  // window's own by default) of `width` x `height` pixels: only the area
  // painted when `target_holds_last` (the target still shows the last
  // frame), else all of it. `data`'s clips are narrowed to `area`. The
  // pixels copied, from the bottom left: x, y, width, height.
  std::array<int, 4> paint(ImDrawData& data, int width, int height, std::optional<DrawnArea> area,
                           std::uint32_t target = 0, bool target_holds_last = false);
  // Paints `data` straight onto the framebuffer `target`, which holds the
  // last frame when `area` is given (a back buffer shown by copies and never
  // swapped keeps it): only `area` then, else all of it. Where the target
  // keeps its pixels this saves the picture's own copy, a whole window's
  // worth of pixels on a frame that redraws the map. The pixels to show, as
  // for `paint`.
  static std::array<int, 4> paint_in_place(ImDrawData& data, int width, int height, std::optional<DrawnArea> area,
                                           std::uint32_t target = 0);
  // The next paint draws everything (the picture was not kept).
  void forget() { kept_ = false; }

 private:
  gl::Handle colour_, fbo_;
  int width_ = 0, height_ = 0;
  bool kept_ = false;
};

}  // namespace gustline
