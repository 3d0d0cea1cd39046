#pragma once
// A pane centred on a geographic point at a zoom, for the pane tests.

#include "app/pane/pane.hpp"
#include "app/render/mercator.hpp"

namespace gustline {

inline Pane pane_at(double lon, double lat, double zoom) {
  Pane p;
  p.center_x = mercator_x(lon);
  p.center_y = mercator_y(lat);
  p.zoom = zoom;
  return p;
}

}  // namespace gustline
