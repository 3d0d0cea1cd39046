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
#include <vector>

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

// The window as it showed each frame of a playing loop, kept while the loop
// plays from the panes' kept pictures (`FrameOutcome::map_pictures` names
// what a frame shows). A step onto a frame kept copies that frame's window
// where the step changes the screen, then paints again only where the
// toolkit now draws otherwise than it drew then (the scrubber, a pulse):
// the chrome, the overlays and the legends over a pane are not painted
// again each step, which on a software rasteriser cost more than the copy.
// Needs the window's GL context current.
class LoopWindowPictures {
 public:
  // Paints `data` onto the framebuffer `target` of `width` x `height`
  // pixels, which shows the last frame where `area` is given (else all of
  // it is painted), as `WindowPicture::paint_in_place` does, but through the
  // window kept for `key` when there is one; keeps the window for `key`
  // (none when it is 0: every kept window goes). `area` must hold every
  // pixel where the frame differs from the last one shown. The pixels to
  // show, as for `paint`; `from_kept` says whether the kept window served.
  std::array<int, 4> paint(ImDrawData& data, int width, int height, std::uint64_t key,
                           std::optional<DrawnArea> area, bool& from_kept, std::uint32_t target = 0);
  // Windows kept, and steps served from one: for the tests.
  std::size_t kept() const { return kept_.size(); }
  std::uint64_t served() const { return served_; }
  void forget() { kept_.clear(); }

 private:
  struct Kept {
    std::uint64_t key = 0;
    gl::Handle colour, fbo;
    DrawnFrame lists;  // what the toolkit drew into it
    std::uint64_t used = 0;
  };
  std::vector<Kept> kept_;
  int width_ = 0, height_ = 0;
  std::uint64_t uses_ = 0, served_ = 0;
};

}  // namespace gustline
