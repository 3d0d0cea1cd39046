#pragma once
// Paints the overlays' shape lists with the toolkit's painter.

#include <array>
#include <cstdint>

#include "app/pane/shape_list.hpp"

struct ImDrawList;

namespace gustline {

// Where a text of `width` x `height` points starts so that its anchor lies at
// (x, y).
std::array<float, 2> text_top_left(TextAnchor anchor, float x, float y, float width, float height);

// The toolkit blends straight alpha: a premultiplied colour divided back.
std::array<std::uint8_t, 4> straight_colour(ShapeColour c);

void paint_shapes(ImDrawList& draw, const ShapeList& shapes);

}  // namespace gustline
