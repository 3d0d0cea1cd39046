#pragma once
// Paints the overlays' shape lists with the toolkit's painter.

#include <array>
#include <cstdint>

#include "app/pane/shape_list.hpp"

struct ImDrawList;

namespace gustline {

// The toolkit blends straight alpha: a premultiplied colour divided back.
std::array<std::uint8_t, 4> straight_colour(ShapeColour c);

// Texts are drawn `text_scale` times their size (the interface's zoom): the
// shapes are laid out in pixels, their words follow the reader's scale.
void paint_shapes(ImDrawList& draw, const ShapeList& shapes, float text_scale = 1.0f);

}  // namespace gustline
