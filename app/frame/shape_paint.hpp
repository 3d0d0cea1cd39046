#pragma once
// Paints the overlays' shape lists with the toolkit's painter.

#include "app/pane/shape_list.hpp"

struct ImDrawList;

namespace gustline {

void paint_shapes(ImDrawList& draw, const ShapeList& shapes);

}  // namespace gustline
