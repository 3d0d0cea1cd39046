#include "app/ui/tour/tour_body.hpp"

#include <algorithm>

#include <imgui_internal.h>

#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

std::string tour_counter_text(std::size_t index) {
  return std::to_string(std::min<std::size_t>(index, 3) + 1) + "/" + std::to_string(kTourSteps);
}

}  // namespace

void show_tour_step_counter(std::size_t index) {
  ui_sized_text(tour_counter_text(index), 11, IM_COL32(150, 150, 150, 255));
}

void show_tour_header(std::size_t index, ImU32 accent) {
  const float right = ImGui::GetContentRegionAvail().x;
  const ImVec2 start = ImGui::GetCursorPos();
  ui_sized_text(tour_step_title(index), 13, accent | IM_COL32_A_MASK);
  // Right-aligned counter on the same line.
  const std::string counter = tour_counter_text(index);
  const float w = ImGui::GetFont()->CalcTextSizeA(11, FLT_MAX, 0, counter.c_str()).x;
  ImGui::SameLine();
  ImGui::SetCursorPos(ImVec2(std::max(ImGui::GetCursorPosX(), start.x + right - w), start.y));
  show_tour_step_counter(index);
}

void show_tour_next_button(std::size_t index, TourAction& action) {
  if (ui_button(std::min<std::size_t>(index, 3) == 3 ? "Done" : "Next")) action = TourAction::Next;
}

void show_tour_footer(TourAction& action, std::size_t index) {
  if (ImGui::SmallButton("Skip tour")) action = TourAction::Skip;
  note_last_item("Skip tour");
  ImGui::SameLine();
  show_tour_next_button(index, action);
}

void show_tour_card(std::string_view body, float width, std::size_t index, ImU32 accent, TourAction& action) {
  ImGui::Dummy(ImVec2(width, 0));
  show_tour_header(index, accent);
  ImGui::Dummy(ImVec2(0, 4));
  ui_sized_text(body, 13, IM_COL32(238, 238, 238, 255), width);
  ImGui::Dummy(ImVec2(0, 8));
  show_tour_footer(action, index);
}

TourAction show_tour(const TourLayout& l, std::string_view body, std::size_t index, ImU32 accent, bool dark) {
  TourAction action = TourAction::None;
  ImGui::SetNextWindowPos(l.card_pos, ImGuiCond_Always, l.card_pivot);
  CardFrame card = card_frame(dark, 245);
  card.stroke = accent | IM_COL32_A_MASK;
  card.stroke_width = 1.5f;
  push_card_frame(card);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize;
  // Never focused by force: that would end a press on another window mid-click.
  // The width is the card's; only its height follows the text.
  const float outer = l.card_width + 2 * card.margin.x;
  ImGui::SetNextWindowSizeConstraints(ImVec2(outer, 0), ImVec2(outer, FLT_MAX));
  const bool shown = ImGui::Begin("##tour_card", nullptr, flags);
  pop_card_frame();
  std::optional<UiRect> card_rect;
  if (shown) {
    note_window("##tour_card");
    // In front of the windows drawn later in the frame (the panel the second
    // stop opens), so nothing covers the card and its buttons.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    card_rect = UiRect{at.x, at.y, at.x + size.x, at.y + size.y};
    show_tour_card(body, l.card_width, index, accent, action);
  }
  ImGui::End();
  // The foreground lies over every window, the card's too: the dim leaves
  // out the card as it leaves out the target.
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  for (const UiRect& b : tour_dim_rects(l, card_rect))
    dl->AddRectFilled(ImVec2(b.min_x, b.min_y), ImVec2(b.max_x, b.max_y), kTourDim);
  if (l.target)
    dl->AddRect(ImVec2(l.target->min_x, l.target->min_y), ImVec2(l.target->max_x, l.target->max_y),
                accent | IM_COL32_A_MASK, 6, 0, 2);
  return action;
}


std::optional<TourOutcome> draw_tour(TourState& tour, const TourBaseline& now, bool covered, ImU32 accent,
                                     bool dark) {
  std::optional<TourOutcome> out;
  if (tour.open && !covered) {
    const std::size_t index = tour_advance(tour, now);
    const auto layout = tour_layout(ui_content_rect(), tour.anchors[index]);
    out = TourOutcome{show_tour(layout, tour_body_text(index, now.moment, tour.panel_drawn), index, accent, dark)};
    // An idle window draws no frame of its own: one that moved the card,
    // resized it or moved the spotlight asks for the next, until they rest.
    TourState::Shown shown{index};
    if (const ImGuiWindow* card = ImGui::FindWindowByName("##tour_card")) {
      shown.card = {card->Pos.x, card->Pos.y, card->Pos.x + card->Size.x, card->Pos.y + card->Size.y};
      shown.content = {0, 0, card->ContentSizeIdeal.x, card->ContentSizeIdeal.y};
    }
    if (const auto& t = layout.target) shown.target = TourAnchor{t->min_x, t->min_y, t->max_x, t->max_y};
    if (tour.shown != shown) request_ui_frame_within(0);
    tour.shown = shown;
  } else {
    tour.shown.reset();
  }
  tour.anchors = {};
  tour.panel_drawn = false;
  return out;
}

}  // namespace gustline
