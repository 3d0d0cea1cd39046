/*
 * Draws a column of icon buttons and reports their clicks, works out the panel flags that follow
 * from those clicks, and draws the caption card in a window of its own. Each button's result
 * passes through attach_button_hover_text, which works on ImGui's last item, so no other item may
 * come between the two. show_drawer_strip only fills an outcome; apply_drawer_strip_clicks takes
 * the flags by value and returns the new ones. For the card, show_caption_area places the window
 * with caption_card_left and show_caption_card fills it.
 */
#include "app/ui/chrome/drawer_strip.hpp"

#include <imgui_internal.h>

#include <algorithm>

#include "app/ui/drawer/tool_window.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

constexpr const char* kStripLayersGlyph = "\xee\x91\xa6";   // U+E466
constexpr const char* kStripBasemapGlyph = "\xee\x8c\x9a";  // U+E31A
constexpr const char* kStripAlertsGlyph = "\xee\x83\x8e";   // U+E0CE
constexpr const char* kStripShareGlyph = "\xee\x90\x88";    // U+E408
constexpr const char* kStripSoundGlyph = "\xee\x91\x8a";    // U+E44A
constexpr const char* kStripMutedGlyph = "\xee\x91\x9a";    // U+E45A

}  // namespace

// The button's own label is only "##" and the id, which ImGui does not display; the glyph is
// painted over it afterwards. The id must therefore be unique within the window.
bool drawer_icon_button(const char* glyph, bool selected, ImU32 accent, std::string_view id) {
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 13);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1);
  ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(255, 255, 255, 26));
  // The mask forces the accent opaque. The same fill serves the normal, hovered and pressed
  // states, so only selection changes the look.
  const ImU32 fill = selected ? (accent | IM_COL32_A_MASK) : IM_COL32(12, 14, 18, 200);
  ImGui::PushStyleColor(ImGuiCol_Button, fill);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, fill);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, fill);
  const std::string label = "##" + std::string(id);
  const bool clicked = ImGui::Button(label.c_str(), ImVec2(44, 44));
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ImFont* font = ImGui::GetFont();
  const ImVec2 size = font->CalcTextSizeA(20, FLT_MAX, 0, glyph);
  ImGui::GetWindowDrawList()->AddText(font, 20, ImVec2((a.x + b.x - size.x) / 2, (a.y + b.y - size.y) / 2),
                                      selected ? IM_COL32(0, 0, 0, 255) : IM_COL32(238, 238, 238, 255), glyph);
  // The pop counts must match the four colours and two style variables pushed above.
  ImGui::PopStyleColor(4);
  ImGui::PopStyleVar(2);
  return clicked;
}

// Returns `clicked` unchanged, so that a button call can be wrapped in it.
bool attach_button_hover_text(bool clicked, std::string_view text, bool selected) {
  note_last_item(text);
  if (ImGui::IsItemHovered()) {
    // The copy gives the view a terminating zero, and passing it through "%s" keeps a percent sign
    // in the text literal.
    const std::string tip(text);
    ImGui::SetTooltip("%s%s", tip.c_str(), selected ? " (on)" : "");
  }
  return clicked;
}

// Capped before it is turned into text: 7 gives "7", 150 gives "99".
std::string drawer_badge_text(std::uint64_t count) {
  return std::to_string(std::min<std::uint64_t>(count, 99));
}

ImU32 drawer_badge_colour(std::uint8_t level) {
  if (level == 0) return IM_COL32(242, 160, 51, 255);
  if (level == 1) return IM_COL32(230, 120, 60, 255);
  // Level 2 and everything above it share this red.
  return IM_COL32(200, 20, 20, 255);
}

DrawerStripOutcome show_drawer_strip(const DrawerStripInput& in) {
  DrawerStripOutcome out;
  // Layers and alerts are two tabs of one panel, so at most one of the two buttons is lit.
  const bool data_selected = in.panel_open && !in.alerts_tab;
  const bool alerts_selected = in.panel_open && in.alerts_tab;
  out.layers = attach_button_hover_text(drawer_icon_button(kStripLayersGlyph, data_selected, in.accent, "strip_layers"),
                                        "Layers, products and tools", data_selected);
  out.basemap = attach_button_hover_text(
      drawer_icon_button(kStripBasemapGlyph, in.basemap_open, in.accent, "strip_basemap"), "Background map",
      in.basemap_open);
  out.alerts = attach_button_hover_text(
      drawer_icon_button(kStripAlertsGlyph, alerts_selected, in.accent, "strip_alerts"), "Active alerts in view",
      alerts_selected);
  // Read before the share button is drawn, while the alerts button is still the last item.
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  out.alerts_rect = TourAnchor{a.x, a.y, b.x, b.y};
  if (in.alerts_in_view > 0) {
    // The centre lies 4 points inside the top right corner and the radius is 8, so the badge
    // sticks out 4 points. It goes straight to the draw list and takes no room in the layout.
    const ImVec2 c(b.x - 4, a.y + 4);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddCircleFilled(c, 8, drawer_badge_colour(in.highest_level));
    const std::string text = drawer_badge_text(in.alerts_in_view);
    const ImVec2 size = ImGui::GetFont()->CalcTextSizeA(10, FLT_MAX, 0, text.c_str());
    dl->AddText(ImGui::GetFont(), 10, ImVec2(c.x - size.x / 2, c.y - size.y / 2), IM_COL32(0, 0, 0, 255),
                text.c_str());
  }
  out.share = attach_button_hover_text(drawer_icon_button(kStripShareGlyph, false, in.accent, "strip_share"),
                                       "Share this view", false);
  // The id stays the same while glyph and text change, so ImGui sees one button. The hover gets
  // false because its text already tells the state.
  out.toggle_mute = attach_button_hover_text(
      drawer_icon_button(in.mute ? kStripMutedGlyph : kStripSoundGlyph, in.mute, in.accent, "strip_mute"),
      in.mute ? "Alert sounds are muted — click to unmute" : "Mute all alert sounds", false);
  return out;
}

DrawerStripFlags apply_drawer_strip_clicks(DrawerStripFlags f, const DrawerStripOutcome& out) {
  // Both are taken from the flags as they were before any click is applied.
  const bool data_selected = f.panel_open && !f.alerts_tab;
  const bool alerts_selected = f.panel_open && f.alerts_tab;
  if (out.layers) {
    // With the panel open on the alerts tab, a layers click keeps it open and switches the tab; a
    // second click closes it.
    f.panel_open = !data_selected;
    f.alerts_tab = false;
  }
  if (out.basemap) f.basemap_open = !f.basemap_open;
  if (out.alerts) {
    f.panel_open = !alerts_selected;
    f.alerts_tab = true;
  }
  return f;
}

std::string caption_title_text(std::string_view title, std::string_view time) {
  std::string out(title);
  if (!time.empty()) {
    out += " \u00b7 ";
    out += time;
  }
  return out;
}

void show_caption_card(const CaptionCardInput& in) {
  ImGui::BeginGroup();
  ui_sized_text(in.site, 13, in.accent | IM_COL32_A_MASK);
  ImGui::SameLine();
  ui_sized_text(caption_title_text(in.title, in.time), 13, IM_COL32(238, 238, 238, 255));
  if (in.logo) {
    ImGui::SameLine();
    ImGui::Image(*in.logo, ImVec2(16, 16));
  }
  ImGui::SameLine();
  ui_sized_text("Gustline \u00b7 data: NOAA/NWS", 11, IM_COL32(160, 160, 160, 255));
  ImGui::EndGroup();
}

// The outer max wins when the card does not fit: for an area from 0 to 300, a width of 100 gives
// 100, while a width of 400 gives -100, raised to 0.
float caption_card_left(const UiRect& area, float width) {
  const float centred = (area.min_x + area.max_x - width) / 2;
  return std::max(area.min_x, std::min(centred, area.max_x - width));
}

void show_caption_area(const CaptionCardInput& in, bool dark) {
  const UiRect r = ui_content_rect();
  // A placed area is not pushed back by the toolkit: the card's width of the
  // last frame keeps it inside the map on a narrow window.
  float width = 0;
  // The window is unknown before its first Begin; width 0 then puts the left edge at the centre
  // for that frame.
  if (const ImGuiWindow* known = ImGui::FindWindowByName("##caption_card")) width = known->Size.x;
  // The pivot (0, 1) makes the position the bottom left corner, so a taller card grows upwards.
  ImGui::SetNextWindowPos(ImVec2(caption_card_left(r, width), r.max_y - 10), ImGuiCond_Always, ImVec2(0, 1));
  push_card_frame(card_frame(dark, 245));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoInputs;
  const bool shown = ImGui::Begin("##caption_card", nullptr, flags);
  pop_card_frame();
  if (shown) show_caption_card(in);
  // ImGui needs End after every Begin, even when Begin returned false.
  ImGui::End();
}

}  // namespace gustline
