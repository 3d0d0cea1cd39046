#include "app/pane/shape_list.hpp"

namespace gustline {

std::vector<std::string> hover_texts_at(const std::vector<HoverText>& boxes, float x, float y) {
  std::vector<std::string> texts;
  for (const HoverText& box : boxes) {
    if (x >= box.min_x && x <= box.max_x && y >= box.min_y && y <= box.max_y) texts.push_back(box.text);
  }
  return texts;
}

}  // namespace gustline
