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

// The straight-alpha RGBA bytes the toolkit blends for a premultiplied
// colour: components divided back by the alpha (rounded, at most 255).
std::array<std::uint8_t, 4> straight_alpha(ShapeColour c);

void paint_shapes(ImDrawList& draw, const ShapeList& shapes);

}  // namespace gustline
