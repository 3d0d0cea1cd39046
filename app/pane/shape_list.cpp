/*
 * Helpers behind the overlays' shape lists: they turn straight colours into premultiplied ones,
 * place text by its anchor, fade the tail of a list in place and look up hover texts under a
 * point. They keep no state between calls.
 */
#include "app/pane/shape_list.hpp"

#include <algorithm>
#include <type_traits>

namespace gustline {

ShapeColour premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  // Adding 127 before dividing rounds to the nearest step: 200 at alpha 128 gives 25727 / 255 =
  // 100, and alpha 255 returns the value unchanged.
  const auto scale = [a](std::uint8_t v) { return static_cast<std::uint8_t>((unsigned{v} * a + 127) / 255); };
  return {scale(r), scale(g), scale(b), a};
}

std::array<float, 2> text_top_left(TextAnchor anchor, float x, float y, float width, float height) {
  switch (anchor) {
    case TextAnchor::TopLeft:
      return {x, y};
    case TextAnchor::TopRight:
    case TextAnchor::RightTop:
      return {x - width, y};
    case TextAnchor::Centre:
      return {x - width / 2, y - height / 2};
    case TextAnchor::LeftMiddle:
      return {x, y - height / 2};
    case TextAnchor::RightMiddle:
      return {x - width, y - height / 2};
    case TextAnchor::CentreBottom:
      return {x - width / 2, y - height};
    case TextAnchor::LeftBottom:
      return {x, y - height};
    case TextAnchor::RightBottom:
      return {x - width, y - height};
    case TextAnchor::CentreTop:
      return {x - width / 2, y};
  }
  // Reached for a value outside the enumerators, which is then placed like TopLeft.
  return {x, y};
}

void fade_shapes(ShapeList& shapes, std::size_t from, float strength) {
  if (strength >= 1.0f) return;
  // Strength becomes a factor in 256ths: 0.5 gives 128, so a channel of 200 drops to 100. The
  // early return keeps the factor below 256.
  const auto k = static_cast<unsigned>(std::max(strength, 0.0f) * 256.0f);
  // Premultiplied: every channel scales with the alpha.
  const auto fade = [k](ShapeColour& c) {
    const auto scale = [k](std::uint8_t& v) { v = static_cast<std::uint8_t>(unsigned{v} * k / 256); };
    scale(c.r), scale(c.g), scale(c.b), scale(c.a);
  };
  for (std::size_t i = from; i < shapes.size(); ++i)
    std::visit(
        [&](auto& s) {
          using S = std::decay_t<decltype(s)>;
          // A mesh has no colour of its own, so its vertices are faded; an image has no colour
          // member at all and must stay out of the last branch.
          if constexpr (std::is_same_v<S, ShapeMesh>) {
            for (auto& v : s.vertices) fade(v.colour);
          } else if constexpr (!std::is_same_v<S, ImageShape>) {
            fade(s.colour);
          }
        },
        shapes[i]);
}

std::vector<std::string> hover_texts_at(const std::vector<HoverText>& boxes, float x, float y) {
  std::vector<std::string> texts;
  for (const HoverText& box : boxes) {
    // Edges count as inside, so a point on a shared border yields both texts.
    if (x >= box.min_x && x <= box.max_x && y >= box.min_y && y <= box.max_y) texts.push_back(box.text);
  }
  return texts;
}

}  // namespace gustline
