#pragma once
// The satellite lightning strikes over a pane: dots that shrink and cool in
// colour over their first quarter hour, the newest standing out.

#include <chrono>
#include <deque>

#include "app/pane/camera.hpp"
#include "app/pane/shape_list.hpp"
#include "dezova/feeds/lightning/glm.hpp"

namespace gustline {

// Colour (premultiplied) and radius of a strike `age_s` whole seconds old
// (negative ages count as new).
struct StrikeLook {
  ShapeColour colour;
  float radius = 0;
};
StrikeLook strike_look(std::int64_t age_s);

// The strikes inside the pane's view, in buffer order.
ShapeList lightning_strike_shapes(const Pane& pane, const PaneRect& rect, const std::deque<dezova::GlmFlash>& strikes,
                                  std::chrono::system_clock::time_point now);

}  // namespace gustline
