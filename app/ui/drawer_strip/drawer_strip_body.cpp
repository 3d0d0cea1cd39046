/*
 * Draws the strip's buttons and reports what was clicked without changing any record.
 * host_drawer_strip sets up a transparent window and show_drawer_strip fills it, passing each
 * button through strip_icon_button and with_hover_text. These helpers lean on ImGui's notion of
 * the last item, so the name, tooltip and rectangle of a button must be taken before the next one
 * is drawn.
 */
#include "app/ui/drawer_strip/drawer_strip_body.hpp"

#include <cfloat>
#include <string>
#include <string_view>

#include <imgui.h>

#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/ui_context.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

// These are private-use code points, so the font current when the strip is drawn must carry them.
constexpr const char* kStripLayersGlyph = "\xee\x91\xa6";   // U+E466
constexpr const char* kStripBasemapGlyph = "\xee\x8c\x9a";  // U+E31A
constexpr const char* kStripAlertsGlyph = "\xee\x83\x8e";   // U+E0CE
constexpr const char* kStripShareGlyph = "\xee\x90\x88";    // U+E408
constexpr const char* kStripSoundGlyph = "\xee\x91\x8a";    // U+E44A
constexpr const char* kStripMutedGlyph = "\xee\x91\x9a";    // U+E45A

// One strip button: the glyph at 20 points on 44 x 44, accent when selected.
bool strip_icon_button(const char* glyph, bool selected, ImU32 accent, std::string_view id) {
  const float zoom = ui_zoom();
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 13 * zoom);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1);
  ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(255, 255, 255, 26));
  // The mask forces the accent to full opacity, whatever alpha the caller's colour has.
  const ImU32 fill = selected ? (accent | IM_COL32_A_MASK) : IM_COL32(12, 14, 18, 200);
  // The same fill serves all three button states, so hovering or pressing does not change the
  // colour and only selection does.
  ImGui::PushStyleColor(ImGuiCol_Button, fill);
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, fill);
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, fill);
  // ImGui shows nothing of a label after "##" but still uses it as the identity, so each id must
  // be unique within the window. The glyph is painted separately below.
  const std::string label = "##" + std::string(id);
  const float side = kDrawerStripButton * zoom;
  const bool clicked = ImGui::Button(label.c_str(), ImVec2(side, side));
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ImFont* font = ImGui::GetFont();
  // Measured so that the glyph can be centred: on a button from x 100 to 144, a glyph 20 wide
  // starts at (100 + 144 - 20) / 2 = 112, which leaves 12 on each side.
  const ImVec2 size = font->CalcTextSizeA(20 * zoom, FLT_MAX, 0, glyph);
  ImGui::GetWindowDrawList()->AddText(font, 20 * zoom, ImVec2((a.x + b.x - size.x) / 2, (a.y + b.y - size.y) / 2),
                                      selected ? IM_COL32(0, 0, 0, 255) : IM_COL32(238, 238, 238, 255), glyph);
  // The counts must match the pushes above, four colours and two style variables; a push added
  // there needs its pop here.
  ImGui::PopStyleColor(4);
  ImGui::PopStyleVar(2);
  return clicked;
}

// The button's tooltip (and its name in the recorder); `more` is a further
// line of the tooltip only, so the button keeps its name whatever it says.
bool with_hover_text(bool clicked, std::string_view text, bool selected, std::string_view more = {}) {
  // The button is drawn while this function's argument is evaluated, and the glyph goes straight
  // to the draw list, so the last item here is still the button.
  note_last_item(text);
  if (ImGui::IsItemHovered()) {
    // Copied into strings because "%s" needs a terminating zero, which a string_view does not
    // promise.
    const std::string tip(text), extra = more.empty() ? std::string() : "\n" + std::string(more);
    ImGui::SetTooltip("%s%s%s", tip.c_str(), selected ? " (on)" : "", extra.c_str());
  }
  return clicked;
}

// Paints a disc centred 4 points in from the button's top right corner. At zoom 1, with the right
// edge at 144 and the top at 10, the centre is (140, 14) and the radius of 8 reaches out to x 148
// and up to y 6.
void paint_badge(const DrawerStripBadge& badge, ImVec2 a, ImVec2 b) {
  const float zoom = ui_zoom();
  const ImVec2 c(b.x - 4 * zoom, a.y + 4 * zoom);
  const float radius = 8 * zoom;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The badge stands out past the button's corner, where the strip's own
  // window ends: drawn within the window's clip it showed half a circle.
  dl->PushClipRect(ImVec2(c.x - radius - 1, c.y - radius - 1), ImVec2(c.x + radius + 1, c.y + radius + 1), false);
  dl->AddCircleFilled(c, radius, badge.colour);
  const ImVec2 size = ImGui::GetFont()->CalcTextSizeA(10 * zoom, FLT_MAX, 0, badge.text.c_str());
  dl->AddText(ImGui::GetFont(), 10 * zoom, ImVec2(c.x - size.x / 2, c.y - size.y / 2), IM_COL32(0, 0, 0, 255),
              badge.text.c_str());
  dl->PopClipRect();
}

}  // namespace

DrawerStripOutcome show_drawer_strip(const DrawerStripView& v) {
  DrawerStripOutcome out;
  out.layers = with_hover_text(strip_icon_button(kStripLayersGlyph, v.layers_selected, v.accent, "strip_layers"),
                               "Layers, products and tools", v.layers_selected);
  out.basemap = with_hover_text(strip_icon_button(kStripBasemapGlyph, v.basemap_selected, v.accent, "strip_basemap"),
                                "Background map", v.basemap_selected);
  out.alerts = with_hover_text(strip_icon_button(kStripAlertsGlyph, v.alerts_selected, v.accent, "strip_alerts"),
                               "Active alerts in view", v.alerts_selected,
                               v.badge ? v.badge->hover : std::string_view());
  // Read here, while the bell is the last item; after the share button these calls would give that
  // button's rectangle.
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  out.alerts_rect = TourAnchor{a.x, a.y, b.x, b.y};
  if (v.badge) paint_badge(*v.badge, a, b);
  out.share = with_hover_text(strip_icon_button(kStripShareGlyph, false, v.accent, "strip_share"), "Share this view",
                              false);
  // The button is lit while muted, but the tooltip gets no "(on)", since mute_text already tells
  // the state.
  out.toggle_mute = with_hover_text(
      strip_icon_button(v.mute ? kStripMutedGlyph : kStripSoundGlyph, v.mute, v.accent, "strip_mute"), v.mute_text,
      false);
  return out;
}

DrawerStripOutcome host_drawer_strip(const DrawerStripView& view) {
  const UiRect r = ui_content_rect();
  // The pivot (1, 0) makes this position the window's top right corner, so the strip grows to the
  // left. It is set every frame and so follows the content area when that is resized.
  ImGui::SetNextWindowPos(ImVec2(r.max_x - kDrawerStripRightInset, r.min_y + 44 * ui_zoom()), ImGuiCond_Always,
                          ImVec2(1, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(0, 0, 0, 0));
  DrawerStripOutcome out;
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoFocusOnAppearing;
  if (ImGui::Begin(kDrawerStripId, nullptr, flags)) {
    note_window(kDrawerStripId);
    out = show_drawer_strip(view);
  }
  // ImGui wants End even when Begin returned false, so it stands outside the condition; the
  // outcome then keeps its defaults, with no clicks and no bell rectangle.
  ImGui::End();
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar();
  return out;
}

}  // namespace gustline
