#pragma once
// Small texts of the window bodies: one Unicode scalar as UTF-8 (the icon
// font's glyphs in labels, case-folded text built character by character),
// and the tooltip of the item just drawn, as text, never as a format.

#include <imgui.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "app/ui/ui_record.hpp"

namespace gustline {

inline void append_utf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

inline std::string glyph_text(char32_t c) {
  std::string out;
  append_utf8(c, out);
  return out;
}

// The tooltip of a hover text, wrapped at about 24 letters' width, where the
// toolkit places tooltips, and recorded under its text; none for an empty text.
inline void show_hover_tooltip(std::string_view text) {
  if (text.empty()) return;
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 24);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  note_last_item(text);
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

// The tooltip while the last item is hovered.
inline void hover_text(std::string_view text) {
  if (ImGui::IsItemHovered()) show_hover_tooltip(text);
}

// The same tooltip for a hover found earlier in the frame, kept clear of the
// box `keep_min`..`keep_max` (a progress line under the pointer): where the
// toolkit would put it (right of the pointer, going down) when that is
// clear, else above the pointer, else right of the box; inside the margin
// the toolkit keeps every tooltip from the window's edges.
inline void hover_text_clear_of(std::string_view text, ImVec2 keep_min, ImVec2 keep_max) {
  if (text.empty()) return;
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 mouse = ImGui::GetMousePos(), margin = style.DisplaySafeAreaPadding;
  const ImVec2 screen{ImGui::GetIO().DisplaySize.x - margin.x, ImGui::GetIO().DisplaySize.y - margin.y};
  const float wrap = ImGui::GetFontSize() * 24;
  // The wrap position counts from the tooltip's left edge, inside its padding.
  const ImVec2 body =
      ImGui::CalcTextSize(text.data(), text.data() + text.size(), false, wrap - style.WindowPadding.x);
  const float w = body.x + 2 * style.WindowPadding.x, h = body.y + 2 * style.WindowPadding.y;
  const float offset = 24 * style.MouseCursorScale;
  const auto clear = [&](ImVec2 at) {
    return at.x + w <= keep_min.x || at.x >= keep_max.x || at.y + h <= keep_min.y || at.y >= keep_max.y;
  };
  const float right = std::min(mouse.x + offset, std::max(margin.x, screen.x - w));
  const ImVec2 places[] = {{right, mouse.y}, {right, mouse.y - 8 - h}, {keep_max.x + 8, mouse.y}};
  ImVec2 at = places[0];
  for (const ImVec2& p : places)
    if (p.y >= margin.y && p.y + h <= screen.y && p.x >= margin.x && p.x + w <= screen.x && clear(p)) {
      at = p;
      break;
    }
  ImGui::SetNextWindowPos(at);
  show_hover_tooltip(text);
}

// A label drawn unformatted and recorded under its text; the weak one in
// the style's dimmed text colour.
inline void ui_label(std::string_view text) {
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  note_last_item(text);
}
inline void ui_weak_label(std::string_view text) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ui_label(text);
  ImGui::PopStyleColor();
}

// A label broken into lines at the content's right edge, recorded under its text.
inline void ui_wrapped_label(std::string_view text) {
  ImGui::PushTextWrapPos(0.0f);
  ui_label(text);
  ImGui::PopTextWrapPos();
}

// The width a text or a button's label takes ("##" and what follows it hidden).
inline float ui_text_width(std::string_view text) {
  return ImGui::CalcTextSize(text.data(), text.data() + text.size(), true).x;
}
inline float ui_button_width(std::string_view label) {
  return ui_text_width(label) + 2 * ImGui::GetStyle().FramePadding.x;
}

// Called between two items: the next, `width` wide, continues the line when
// it fits before the content's right edge, else starts a line of its own, so
// a row of parts folds where the box is narrow rather than running past it.
inline void ui_same_line_if_fits(float width) {
  // At this point the cursor stands at the start of the next line, whose
  // free width ends where the content does (a table column's edge included).
  const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
  if (ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + width <= right) ImGui::SameLine();
}

// One part of a row of texts: beside the last item where it fits, else on a
// line of its own, wrapped where even that line is too narrow for it.
inline void ui_flow_label(std::string_view text) {
  const float width = ui_text_width(text);
  ui_same_line_if_fits(width);
  if (width > ImGui::GetContentRegionAvail().x)
    ui_wrapped_label(text);
  else
    ui_label(text);
}

}  // namespace gustline
