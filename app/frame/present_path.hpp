#pragma once
// How each painted frame reaches the screen where the window system can
// show a part of the back buffer without a swap (X11 with Mesa's copy of a
// sub-rectangle). Such a copy takes the region from the back buffer as the
// driver last sized it, and the software rasteriser sizes it again only at a
// swap: a copy right after the window grew asks for pixels the buffer does
// not have (the X server refuses it and Xlib's default answer ends the
// program), and one after it shrank lands shifted by the height lost. So
// after every change of the window's size or scale the frames are shown by
// swaps until two in a row had the same size: the first swap makes the
// driver size the buffer again, the second shows a frame drawn into it, and
// copies resume on the frame after. A copy the window system refused ends
// copies for the rest of the run.

namespace gustline {

enum class PresentBy { Swap, Copy };

class PresentPath {
 public:
  explicit PresentPath(bool copies_offered) : copies_(copies_offered) {}

  // The frame about to be shown, at `width` x `height` framebuffer pixels
  // and `scale`: how it is shown. Called once for every frame painted.
  PresentBy next(int width, int height, float scale);
  // The last frame shown was the first at its size: the next one must be
  // painted whole and shown by a swap soon, even when nothing changed, or
  // the screen keeps a frame drawn into a buffer of the old size.
  bool settling() const { return copies_ && frames_at_size_ < kSwapsAfterChange; }
  // The window system refused a copy: every frame from now on is a swap.
  void copies_failed() { copies_ = false; }
  bool copies() const { return copies_; }

  static constexpr int kSwapsAfterChange = 2;

 private:
  bool copies_;
  int width_ = -1, height_ = -1;
  float scale_ = 0;
  int frames_at_size_ = 0;
};

}  // namespace gustline
