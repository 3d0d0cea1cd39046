#pragma once
// Small texts of the window bodies: one Unicode scalar as UTF-8 (the icon
// font's glyphs in labels, case-folded text built character by character),
// and the tooltip of the item just drawn, as text, never as a format.

#include <imgui.h>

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

// The tooltip while the last item is hovered, wrapped at about 24 letters' width.
inline void hover_text(std::string_view text) {
  if (!ImGui::IsItemHovered() || text.empty()) return;
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 24);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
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

}  // namespace gustline
