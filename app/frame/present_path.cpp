/*
 * Picks swap or copy from a count of frames painted at one size.
 */
#include "app/frame/present_path.hpp"

namespace gustline {

PresentBy PresentPath::next(int width, int height, float scale) {
  if (width != width_ || height != height_ || scale != scale_) {
    width_ = width;
    height_ = height;
    scale_ = scale;
    frames_at_size_ = 0;
  }
  // Stops at 3, the first count that allows a copy, so it cannot overflow.
  if (frames_at_size_ <= kSwapsAfterChange) ++frames_at_size_;
  return copies_ && frames_at_size_ > kSwapsAfterChange ? PresentBy::Copy : PresentBy::Swap;
}

}  // namespace gustline
