/*
 * Turns alert entries into card models and draws the Alerts tab from them. alert_cards_view copies
 * text, colour and position out of the entries, so draw_alerts_view works on plain values and
 * returns the choice stored in a clicked card. An empty feed note means there is nothing to say
 * about the feed; when one is present, its failing flag decides whether the tab and count texts
 * speak of a failure or of a wait.
 */
#include "app/ui/panel/alerts_view.hpp"

#include <algorithm>

#include <fmt/core.h>
#include <imgui.h>

#include "app/ui/ui_record.hpp"
#include "app/ui/ui_text.hpp"
#include "app/ui/widgets/expiry_text.hpp"
#include "base/ascii.hpp"
#include "dezova/feeds/alerts/alert_properties.hpp"

namespace gustline {
namespace {

bool alerts_view_contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

std::string alert_impact_tag(const dezova::AlertInfo& alert) {
  // The headline outranks the damage threat, and both are uppercased first because the search is
  // case-sensitive.
  if (alerts_view_contains(base::ascii_uppercase(alert.headline), "TORNADO EMERGENCY")) return "TOR EMERGENCY";
  if (!alert.damage_threat) return "DESTRUCTIVE";
  return alerts_view_contains(base::ascii_uppercase(*alert.damage_threat), "CATASTROPHIC") ? "CATASTROPHIC"
                                                                                            : "DESTRUCTIVE";
}

std::string alert_expiry_text(const std::optional<base::UtcTime>& expires, base::UtcTime now) {
  return expiry_text(expires, now);
}

std::vector<AlertCardView> alert_cards_view(std::span<const AlertInViewEntry> entries, base::UtcTime now) {
  std::vector<AlertCardView> out;
  for (const auto& e : entries) {
    AlertCardView c;
    c.event = e.alert->event;
    c.area = e.alert->area;
    c.expiry = alert_expiry_text(e.alert->expires, now);
    if (e.level >= 2) c.tag = alert_impact_tag(*e.alert);
    c.colour = {e.color[0], e.color[1], e.color[2], 255};
    c.choice = {e.alert->id, e.lon, e.lat};
    out.push_back(std::move(c));
  }
  return out;
}

std::string alerts_tab_text(std::size_t cards, const std::optional<FeedListNote>& feed) {
  std::string text = cards == 0 ? std::string("Alerts") : fmt::format("Alerts ({})", cards);
  if (feed) text += feed->failing ? " ⚠" : " …";
  return text;
}

std::string alerts_count_text(std::size_t cards, const std::optional<FeedListNote>& feed) {
  if (!feed) return fmt::format("{} in view", cards);
  // A note that is not a failure means the first answer is pending. Cards already held are still
  // counted; the waiting text stands in for a zero.
  if (!feed->failing) return cards == 0 ? std::string("waiting for the feed") : fmt::format("{} in view", cards);
  return fmt::format("{} in view · feed failing", cards);
}

std::optional<AlertChoice> draw_alerts_view(std::span<const AlertCardView> cards,
                                            const std::optional<FeedListNote>& feed, bool& mute) {
  std::optional<AlertChoice> chosen;
  const std::string count = alerts_count_text(cards.size(), feed);
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::TextUnformatted(count.c_str());
  ImGui::PopStyleColor();
  ImGui::SameLine();
  const std::string glyph = glyph_text(mute ? 0xE0D4 : 0xE0CE);
  const char* tip = mute ? "Alert sounds are muted — click to unmute" : "Mute all alert sounds";
  // What follows ## goes into the ImGui ID and is not drawn, so the button shows the glyph alone.
  const std::string label = glyph + "##mute";
  // Right-aligns the button by its text width plus the padding on both sides. The max keeps it
  // from sliding back over the count text when the panel is narrow.
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(),
                                ImGui::GetWindowContentRegionMax().x - ImGui::CalcTextSize(glyph.c_str()).x -
                                    ImGui::GetStyle().FramePadding.x * 2));
  // Glyph and tip were picked before the click, so the new state shows from the next frame.
  if (ImGui::Button(label.c_str())) mute = !mute;
  note_last_item(tip);
  hover_text(tip);
  ImGui::Separator();
  if (feed) {
    // Amber as the pill's stale row: the list is not the service's word now.
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(235, 170, 40, 255));
    ImGui::PushTextWrapPos(0.0f);
    const std::string note = (feed->failing ? "⚠ " : "") + feed->text;
    ImGui::TextUnformatted(note.c_str());
    ImGui::PopTextWrapPos();
    note_last_item(note);
    ImGui::PopStyleColor();
  }
  if (cards.empty()) {
    // With a feed note on screen an empty list does not prove that there are no alerts, so the
    // sentence below is left out.
    if (feed) return chosen;
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextUnformatted("No alerts in view.");
    note_last_item("No alerts in view.");
    ImGui::PopStyleColor();
    return chosen;
  }
  // Padding of 6 above and below, three text lines, and the gap ImGui puts between items. With 17
  // px lines and a 4 px gap a card takes 67 px: three cards ask for 201 px, seven ask for 469 px
  // and are held to 420, where the list scrolls.
  const float card_height = 6 * 2 + ImGui::GetTextLineHeightWithSpacing() * 3 + ImGui::GetStyle().ItemSpacing.y;
  ImGui::BeginChild("alert cards", {0, std::min(card_height * static_cast<float>(cards.size()), 420.0f)}, false,
                    ImGuiWindowFlags_NavFlattened);  // the arrows walk the cards
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const AlertCardView& c = cards[i];
    // The cards share the label "##card"; the index keeps their IDs apart.
    ImGui::PushID(static_cast<int>(i));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Read before the button is submitted, because the button moves the cursor past the card.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    const float line = ImGui::GetTextLineHeightWithSpacing();
    const float height = 6 * 2 + line * 3;
    // The button reserves the space and takes the click; the draw-list calls below paint the card
    // over it without moving the layout cursor.
    const bool clicked = ui_card_button("##card", {width, height});
    note_last_item(c.event + " / " + c.area);
    const ImU32 colour = IM_COL32(c.colour[0], c.colour[1], c.colour[2], 255);
    draw->AddRectFilled(at, {at.x + width, at.y + height}, ImGui::GetColorU32(ImGuiCol_FrameBg), 5.0f);
    draw->AddRect(at, {at.x + width, at.y + height}, colour, 5.0f, 0, 1.0f);
    const float x = at.x + 6;
    float y = at.y + 6;
    draw->AddRectFilled({x, y}, {x + 5, y + 15}, colour, 1.0f);
    draw->AddText({x + 10, y}, ImGui::GetColorU32(ImGuiCol_Text), c.event.data(), c.event.data() + c.event.size());
    if (c.tag) {
      const float w = ImGui::CalcTextSize(c.event.c_str()).x;
      // The tag follows the event name on the same line: 10 px for the colour bar, the name's
      // width, then a gap of 8.
      draw->AddText({x + 18 + w, y}, IM_COL32(200, 20, 20, 255), c.tag->data(), c.tag->data() + c.tag->size());
    }
    y += line;
    draw->AddText({x, y}, ImGui::GetColorU32(ImGuiCol_TextDisabled), c.area.data(), c.area.data() + c.area.size());
    y += line;
    draw->AddText({x, y}, ImGui::GetColorU32(ImGuiCol_Text), c.expiry.data(), c.expiry.data() + c.expiry.size());
    if (clicked) chosen = c.choice;
    ImGui::PopID();
  }
  ImGui::EndChild();
  return chosen;
}

}  // namespace gustline
