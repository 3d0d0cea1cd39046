#include "app/pane/shape_list.hpp"

namespace gustline {

ShapeColour premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  const auto scale = [a](std::uint8_t v) { return static_cast<std::uint8_t>((unsigned{v} * a + 127) / 255); };
  return {scale(r), scale(g), scale(b), a};
}

std::vector<std::string> hover_texts_at(const std::vector<HoverText>& boxes, float x, float y) {
  std::vector<std::string> texts;
  for (const HoverText& box : boxes) {
    if (x >= box.min_x && x <= box.max_x && y >= box.min_y && y <= box.max_y) texts.push_back(box.text);
  }
  return texts;
}

}  // namespace gustline
