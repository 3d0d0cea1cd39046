#pragma once
// Where a control stands for the guided tour: the chrome, the button column
// and the panel each hand back the rectangle they drew, and the tour's
// spotlight stands over it.

namespace gustline {

// A screen rectangle the chrome registered this frame for the tour.
struct TourAnchor {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  bool operator==(const TourAnchor&) const = default;
};

}  // namespace gustline
