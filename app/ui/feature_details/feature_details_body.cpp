/*
 * Lays out the popup from top to bottom and returns the user's actions. The window function sets
 * place and size, then lets the body fill the outcome, and adds the close flag last. The body
 * takes its picture and failure reason ready-made and does no loading, so it draws whatever state
 * the current frame holds.
 */
#include "app/ui/feature_details/feature_details_body.hpp"

#include <algorithm>
#include <cstdint>

#include <imgui.h>

#include "app/ui/widgets/popover.hpp"
#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_text.hpp"

namespace gustline {

FeatureDetailsOutcome show_feature_details_body(const FeatureDetail& detail,
                                                const std::optional<DetailPicture>& picture,
                                                const std::optional<std::string>& failure) {
  FeatureDetailsOutcome out;
  const auto& c = detail.colour;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float line = ImGui::GetTextLineHeight();
  // Centres the 14-pixel swatch on the text line: a line height of 20 puts it 3 pixels down.
  const float top = at.y + (line - 14) / 2;
  ImGui::GetWindowDrawList()->AddRectFilled({at.x, top}, {at.x + 14, top + 14}, IM_COL32(c[0], c[1], c[2], 255), 2);
  // Drawing through the draw list does not move the cursor, so this reserves the swatch's space
  // and gives the item calls something to refer to.
  ImGui::Dummy({14, line});
  note_last_item("detail swatch");
  ImGui::SameLine();
  // Begin and end pointers print the text as it is, so a percent sign in it is not read as a
  // format.
  ImGui::TextUnformatted(detail.title.data(), detail.title.data() + detail.title.size());
  note_last_item(detail.title);
  ImGui::Separator();
  if (detail.image_url || detail.image_key) {
    // A texture id of 0 counts as no picture, and the line of text stands in for it.
    if (picture && picture->texture != 0) {
      const auto size = detail_picture_size(ImGui::GetContentRegionAvail().x, picture->width, picture->height);
      ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(picture->texture)), {size[0], size[1]});
      note_last_item("detail picture");
    } else {
      // The reason comes from outside: drawn as text, wrapped, never as a format.
      ImGui::PushTextWrapPos(0);
      ui_weak_label(detail_picture_line(failure));
      ImGui::PopTextWrapPos();
    }
    ImGui::Separator();
  }
  // A negative child height leaves that much room at the bottom, here for the link button and the
  // 6-pixel gap above it. Without a link the height is 0, which fills the rest of the window. Keep
  // the 6 equal to the gap drawn below.
  const float below = detail.link ? ImGui::GetFrameHeightWithSpacing() + 6 : 0;
  if (ImGui::BeginChild("detail text", {0, -below})) {
    ImGui::TextUnformatted(detail.text.data(), detail.text.data() + detail.text.size());
    note_last_item(detail.text);
  }
  ImGui::EndChild();
  if (detail.link) {
    ImGui::Dummy({0, 6});
    // ImGui takes the id from "###" on, so the button keeps one id whatever the link's name. Id
    // marks within the name itself are stripped first.
    const std::string label = strip_label_ids(detail.link->first) + "###detail-link";
    if (ImGui::Button(label.c_str())) out.open_address = detail.link->second;
    note_last_item(strip_label_ids(detail.link->first));
  }
  return out;
}

FeatureDetailsOutcome show_feature_details(const FeatureDetail& detail, const std::optional<DetailPicture>& picture,
                                           std::array<float, 2> anchor, const std::optional<std::string>& failure) {
  FeatureDetailsOutcome out;
  bool open = true;
  // Beside the click, pushed back inside the popovers' area whole (above the
  // time bar, left of the colour bar): its title bar and close box stay in
  // reach wherever the feature was.
  const UiRect area = popover_work_area(ui_content_rect());
  // At most 560 by 420, with 20 pixels to spare: an area 400 wide gives a window 380 wide.
  const ImVec2 size{std::min(560.0f, area.width() - 20), std::min(420.0f, area.height() - 20)};
  // Place and size are set just when the window appears, so the user can then move and resize it.
  ImGui::SetNextWindowPos(confine_to(area, {anchor[0] + 12, anchor[1] + 12}, size), ImGuiCond_Appearing);
  ImGui::SetNextWindowSize(size, ImGuiCond_Appearing);
  if (ImGui::Begin(kFeatureDetailsWindow, &open, ImGuiWindowFlags_NoCollapse)) {
    note_window(kFeatureDetailsTitle);
    out = show_feature_details_body(detail, picture, failure);
  }
  ImGui::End();
  // Set after the body's result is assigned, since that assignment replaces the whole outcome.
  out.closed = !open;
  return out;
}

}  // namespace gustline
