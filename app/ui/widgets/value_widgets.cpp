/*
 * Draws small measurement widgets straight into the current ImGui window's draw list, with an
 * invisible item reserving the space of each box so that layout and hovering work. Sparkline
 * geometry and labels are computed apart from the drawing, in a function that makes no ImGui
 * calls, and the drawing code only paints that result. Numbers pass through one rounding helper,
 * so labels and optional measurements agree on ties. A run of cards is wrapped by predicting each
 * card's width before it is drawn, which ties the run to the card's own layout constants.
 */
#include "app/ui/widgets/value_widgets.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

// Fixed point with ties to even, as the storm tables write their numbers.
std::string value_widgets_fixed(double v, int digits) {
  // A negative `digits` rounds to tens or hundreds: 25 with -1 scales to 2.5, ties to 2 and prints
  // "20". The precision passed to the formatter is held at 0 or more for this case.
  const double scale = std::pow(10.0, digits);
  const double scaled = v * scale;
  const double r = std::nearbyint(scaled);  // the default rounding mode: ties to even
  // A value that is not exactly a tie but prints as one keeps its own rounding.
  const double chosen = std::fabs(scaled - std::trunc(scaled)) == 0.5 ? r : std::round(scaled);
  return fmt::format("{:.{}f}", chosen / scale, std::max(digits, 0));
}

ImU32 value_widgets_colour(ImGuiCol which) {
  return ImGui::GetColorU32(ImGui::GetStyleColorVec4(which));
}

}  // namespace

// Needs at least two values, which also keeps the divisor `n` (the number of gaps) at 1 or more. A
// 4 point margin stays free on every side: {10, 20, 30} in a box from (0, 0) to (60, 16) gives (4,
// 12), (30, 8) and (56, 4).
SparklineLayout sparkline_layout(std::span<const float> series, float left, float top, float right, float bottom) {
  SparklineLayout out;
  if (series.size() < 2) return out;
  out.no_data = false;
  const auto [lo, hi] = std::minmax_element(series.begin(), series.end());
  const float min = *lo, max = *hi;
  // The floor avoids dividing by zero for a flat series, which then runs along the bottom margin.
  const float range = std::max(max - min, 0.001f);
  const float n = static_cast<float>(series.size() - 1);
  for (std::size_t i = 0; i < series.size(); ++i)
    out.points.push_back({left + 4 + static_cast<float>(i) * (right - left - 8) / n,
                          bottom - 4 - (series[i] - min) * (bottom - top - 8) / range});
  out.max_label = value_widgets_fixed(max, 0);
  out.min_label = value_widgets_fixed(min, 0);
  return out;
}

bool draw_sparkline(std::span<const float> series, ImU32 colour, float width, float height) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({std::max(width, 1.0f), std::max(height, 1.0f)});
  // Hover and the test note both refer to the last submitted item, so they must directly follow
  // the Dummy.
  const bool hovered = ImGui::IsItemHovered();
  note_last_item("sparkline");
  const ImVec2 end{at.x + width, at.y + height};
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // Intersected with the clip already in force, so a box half scrolled out of its window does not
  // paint outside it. It must be popped on both branches below.
  draw->PushClipRect(at, end, true);
  draw->AddRectFilled(at, end, value_widgets_colour(ImGuiCol_FrameBg), 3.0f);
  const SparklineLayout layout = sparkline_layout(series, at.x, at.y, end.x, end.y);
  ImFont* font = ImGui::GetFont();
  const ImU32 weak = value_widgets_colour(ImGuiCol_TextDisabled);
  if (layout.no_data) {
    const ImVec2 size = font->CalcTextSizeA(10, FLT_MAX, 0, "no data");
    draw->AddText(font, 10, {(at.x + end.x - size.x) / 2, (at.y + end.y - size.y) / 2}, weak, "no data");
  } else {
    draw->AddPolyline(layout.points.data(), static_cast<int>(layout.points.size()), colour, 0, 1.5f);
    const ImVec2 max_size = font->CalcTextSizeA(9, FLT_MAX, 0, layout.max_label.c_str());
    const ImVec2 min_size = font->CalcTextSizeA(9, FLT_MAX, 0, layout.min_label.c_str());
    // Both labels end 3 points from the right edge and are painted after the line, so they stay
    // readable where the two cross.
    draw->AddText(font, 9, {end.x - 3 - max_size.x, at.y + 1}, weak, layout.max_label.c_str());
    draw->AddText(font, 9, {end.x - 3 - min_size.x, end.y - 1 - min_size.y}, weak, layout.min_label.c_str());
  }
  draw->PopClipRect();
  return hovered;
}

void faint_wrapped_text(std::string_view text) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::PushTextWrapPos(0);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  note_last_item(text);
}

// The unit is dropped together with a missing value. A float that lands exactly on a tie goes to
// the even digit: 3.25 with one digit scales to 32.5 and prints 3.2.
std::string format_optional_value(std::optional<float> value, int digits, std::string_view unit) {
  if (!value) return "—";
  return value_widgets_fixed(*value, digits) + std::string(unit);
}

void ui_card_frame(std::string_view caption, std::string_view value) {
  constexpr float kPadX = 8, kPadY = 6, kMinWidth = 108;
  ImFont* font = ImGui::GetFont();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImVec2 value_size = font->CalcTextSizeA(15, FLT_MAX, 0, value.data(), value.data() + value.size());
  // A long value widens the card while a long caption does not: a value 130 points wide gives a
  // 146 point box, and the caption then has 130 points to fit in.
  const float inner_w = std::max(kMinWidth, value_size.x);
  const float caption_h = font->CalcTextSizeA(9.5f, FLT_MAX, 0, "Ag").y;
  const ImVec2 end{at.x + inner_w + 2 * kPadX, at.y + caption_h + value_size.y + 2 * kPadY};
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(at, end, ImGui::GetColorU32(ImGuiCol_FrameBg, 0.5f), 6.0f);
  draw->AddRect(at, end, value_widgets_colour(ImGuiCol_Separator), 6.0f, 0, 1.0f);

  // The caption on one line, cut with an ellipsis when it does not fit.
  std::string shown(caption);
  bool cut = false;
  const auto width_of = [&](const std::string& t) { return font->CalcTextSizeA(9.5f, FLT_MAX, 0, t.c_str()).x; };
  if (width_of(shown) > inner_w) {
    cut = true;
    while (!shown.empty() && width_of(shown + "…") > inner_w) {
      shown.pop_back();
      while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80) shown.pop_back();
    }
    shown += "…";
  }
  const ImVec2 caption_at{at.x + kPadX, at.y + kPadY};
  draw->AddText(font, 9.5f, caption_at, value_widgets_colour(ImGuiCol_TextDisabled), shown.c_str());
  draw->AddText(font, 15, {at.x + kPadX, caption_at.y + caption_h}, value_widgets_colour(ImGuiCol_Text),
                value.data(), value.data() + value.size());
  // Draw list calls do not move the layout cursor, so this item is what claims the box's space and
  // what the note below refers to.
  ImGui::Dummy({end.x - at.x, end.y - at.y});
  note_last_item(std::string("card ") + std::string(caption));
  // The tooltip belongs to the caption line alone, and only when the caption was cut; hovering the
  // value shows nothing.
  if (cut && ImGui::IsMouseHoveringRect(caption_at, {at.x + kPadX + inner_w, caption_at.y + caption_h})) {
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(caption.data(), caption.data() + caption.size());
    note_last_item(caption);
    ImGui::EndTooltip();
  }
}

void show_value_cards(std::span<const ValueCard> cards) {
  const float left = ImGui::GetCursorPosX();
  const float right = left + ImGui::GetContentRegionAvail().x;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  float line_end = left;  // where the last card of this line ended
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const ValueCard& c = cards[i];
    // The card's width as ui_card_frame lays it out.
    const float value_w = ImGui::GetFont()->CalcTextSizeA(15, FLT_MAX, 0, c.value.c_str()).x;
    // Repeats the minimum width, the value's font size and twice the side padding of
    // `ui_card_frame`; a change there must be made here too, or lines break at the wrong card.
    const float width = std::max(108.0f, value_w) + 16;
    // With 400 points available, a spacing of 8 and cards of 124, lines end at 124, 256 and 388; a
    // fourth would reach 520 and starts a new line. A card wider than the whole line still gets a
    // line of its own.
    if (i > 0 && line_end + spacing + width <= right) {
      ImGui::SameLine();
      line_end += spacing + width;
    } else {
      line_end = left + width;
    }
    ui_card_frame(c.caption, c.value);
  }
}

}  // namespace gustline
