/*
 * Draws the popover from its view model and reports clicks as an outcome; the record's selection
 * is not touched here. A model with a detail shows that one warning and returns before the list.
 * Otherwise the cards are listed, and a clicked card is reported by its position, so the model's
 * cards must stand in the same order as the entries they came from.
 */
#include "app/ui/warning_cards/warning_cards_body.hpp"

#include <imgui.h>

#include "app/ui/widgets/drawer_page.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

ImU32 warning_cards_colour(const std::array<std::uint8_t, 3>& c) { return IM_COL32(c[0], c[1], c[2], 255); }

// ImGui's style colours are floats from 0 to 1, so a byte of 255 becomes 1.0.
ImVec4 warning_cards_colour4(const std::array<std::uint8_t, 3>& c) {
  return ImVec4(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f);
}

}  // namespace

ActiveWarningsOutcome draw_active_warnings_body(const ActiveWarningsViewModel& view) {
  ActiveWarningsOutcome out;
  if (view.detail) {
    const auto& d = *view.detail;
    if (ui_button("\xE2\x80\xB9 Back")) out.back = true;
    ImGui::SameLine();
    ImGui::TextUnformatted(d.expiry.c_str());
    ImGui::Separator();
    ImGui::PushStyleColor(ImGuiCol_Text, warning_cards_colour4(d.color));
    ImGui::TextUnformatted(d.event.c_str());
    ImGui::PopStyleColor();
    if (!d.headline.empty()) {
      // A wrap position of 0 wraps at the right edge of the content; without the pop it would go
      // on for the text that follows.
      ImGui::PushTextWrapPos(0.0f);
      ImGui::TextUnformatted(d.headline.c_str());
      ImGui::PopTextWrapPos();
    }
    if (ImGui::CollapsingHeader("What to Expect", ImGuiTreeNodeFlags_DefaultOpen)) {
      for (std::size_t i = 0; i < d.facts.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        // The group makes title and value one item, so that SameLine sets the next fact beside
        // both.
        ImGui::BeginGroup();
        ImGui::TextDisabled("%s", d.facts[i].title.c_str());
        ImGui::TextUnformatted(d.facts[i].value.c_str());
        ImGui::EndGroup();
        note_last_item(d.facts[i].title);
      }
    }
    if (!d.impacts.empty() && ImGui::CollapsingHeader("Expected Impacts", ImGuiTreeNodeFlags_DefaultOpen)) {
      ImGui::Dummy(ImVec2(0, 2));
      for (const auto& line : d.impacts) ImGui::TextUnformatted(line.c_str());
      ImGui::Dummy(ImVec2(0, 4));
    }
    ImGui::Dummy(ImVec2(0, 4));
    // A size of 0 by 0 takes the room that is left, so a long text scrolls here while the lines
    // above stay in place.
    ImGui::BeginChild("warning text", ImVec2(0, 0), false);
    ImGui::PushTextWrapPos(0.0f);
    // Unformatted: the text may hold "%" and runs past the formatted calls' 3 KiB.
    ImGui::TextUnformatted(d.text.data(), d.text.data() + d.text.size());
    ImGui::PopTextWrapPos();
    ImGui::EndChild();
    return out;
  }
  ImGui::BeginChild("warning cards", ImVec2(0, 0), false);
  for (std::size_t i = 0; i < view.cards.size(); ++i) {
    const auto& c = view.cards[i];
    // Each card's button is named "card"; the index keeps their ids apart.
    ImGui::PushID(static_cast<int>(i));
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // The content is laid out first, 8 in from the corner, because the card's height is known only
    // after it.
    ImGui::SetCursorScreenPos(ImVec2(start.x + 8, start.y + 8));
    ImGui::BeginGroup();
    const ImVec2 swatch = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddRectFilled(swatch, ImVec2(swatch.x + 6, swatch.y + 16),
                                              warning_cards_colour(c.color), 1.0f);
    // The draw list does not move the cursor, so this claims the swatch's 6 by 16 in the layout.
    ImGui::Dummy(ImVec2(6, 16));
    ImGui::SameLine();
    ImGui::TextUnformatted(c.event.c_str());
    ImGui::TextUnformatted(c.facts.c_str());
    note_last_item(c.facts);
    if (!c.area.empty()) {
      ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
      ImGui::PushTextWrapPos(0.0f);
      ImGui::TextUnformatted(c.area.c_str());
      ImGui::PopTextWrapPos();
      ImGui::PopStyleColor();
    }
    ImGui::EndGroup();
    // The card's far corner on the screen: the content's right edge is relative to the window, so
    // the window's position is added. Below, the group's end gets the same 8 of padding as the
    // top: a card starting at y 100 whose group ends at 150 ends at 158.
    const ImVec2 end(ImGui::GetContentRegionMax().x + ImGui::GetWindowPos().x, ImGui::GetItemRectMax().y + 8);
    // Back to the corner, so that the button covers the whole card and a click anywhere on it
    // counts.
    ImGui::SetCursorScreenPos(start);
    if (ui_card_button("card", ImVec2(end.x - start.x, end.y - start.y))) out.open_card = i;
    note_last_item(c.event);
    ImGui::GetWindowDrawList()->AddRect(start, end, warning_cards_colour(c.color), 6.0f, 0, 1.0f);
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::PopID();
  }
  ImGui::EndChild();
  return out;
}

std::optional<ActiveWarningsOutcome> draw_active_warnings_window(const ActiveWarningsViewModel& view, bool& open,
                                                                 PopoverState& popovers) {
  if (!open) return std::nullopt;
  return show_popover_page(popovers, "warnings", kActiveWarningsTitle, 460, 560, open,
                           [&] { return draw_active_warnings_body(view); });
}

}  // namespace gustline
