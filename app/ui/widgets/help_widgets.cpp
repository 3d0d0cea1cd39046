/*
 * Draws a search field and a column of framed cards in the current ImGui window. Each card is laid
 * out first and measured afterwards, because its frame needs a height that only the drawn body can
 * give.
 */
#include "app/ui/widgets/help_widgets.hpp"

#include <algorithm>

#include <imgui.h>

#include "app/ui/ui_record.hpp"

namespace gustline {

bool show_help_search_field(std::string& help_query) {
  // A tiny negative width makes ImGui stretch the item to the right edge of the region.
  ImGui::SetNextItemWidth(-FLT_MIN);
  return ui_input_text_with_hint("##help search", "Search help…", &help_query);
}

void show_card_list(std::span<const UiCardListEntry> cards) {
  constexpr float kPad = 8;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const UiCardListEntry& card = cards[i];
    // The index keeps widgets with equal labels in two cards from sharing an ImGui id.
    ImGui::PushID(static_cast<int>(i));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    // The body first on the upper channel, the frame behind it once its
    // height is known.
    draw->ChannelsSplit(2);
    draw->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos({at.x + kPad, at.y + kPad});
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(at.x + width - kPad);
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextUnformatted(card.caption.data(), card.caption.data() + card.caption.size());
    ImGui::PopStyleColor();
    if (card.body) card.body();
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    // The rectangle read here is that of the last item, the group just ended, so no other item may
    // come between.
    const float bottom = ImGui::GetItemRectMax().y + kPad;
    draw->ChannelsSetCurrent(0);
    draw->AddRectFilled(at, {at.x + width, bottom}, ImGui::GetColorU32(ImGuiCol_FrameBg), 6.0f);
    draw->AddRect(at, {at.x + width, bottom}, ImGui::GetColorU32(ImGuiCol_Border), 6.0f);
    draw->ChannelsMerge();
    // The card's whole box as one item, so the next card starts below it.
    ImGui::SetCursorScreenPos(at);
    // Moving the cursor alone reserves no space; the dummy item does, and it also becomes the item
    // recorded next.
    ImGui::Dummy({width, bottom - at.y});
    note_last_item(std::string("card ") + std::string(card.caption));
    ImGui::PopID();
  }
}

}  // namespace gustline
