/*
 * Sizes a card's picture, cleans its label text and draws the box that stands in for it.
 */
#include "app/ui/widgets/card_picture.hpp"

#include <imgui.h>

#include <algorithm>

#include "app/ui/ui_record.hpp"

namespace gustline {

std::array<float, 2> detail_picture_size(float available, float width, float height) {
  if (!(width > 0) || !(height > 0)) return {0, 0};
  // A picture of 640 x 480 in a region 320 wide becomes 320 x 240; a negative region counts as 0.
  const float w = std::min(std::max(available, 0.0f), width);
  return {w, height * w / width};
}

std::string strip_label_ids(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Marks go in pairs, so "a###b" becomes "a#b" and the result holds no "##".
    if (text[i] == '#' && i + 1 < text.size() && text[i + 1] == '#') {
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

void show_camera_placeholder(const std::string& text, float height) {
  const float w = ImGui::GetContentRegionAvail().x;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The draw-list calls below take no layout space, so the Dummy reserves it and is the item
  // note_last_item records.
  ImGui::Dummy({w, height});
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(at, {at.x + w, at.y + height}, IM_COL32(24, 24, 24, 255), 4);
  const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
  list->AddText({at.x + (w - size.x) / 2, at.y + (height - size.y) / 2}, IM_COL32(190, 190, 190, 255), text.data(),
                text.data() + text.size());
  note_last_item(text);
}

}  // namespace gustline
