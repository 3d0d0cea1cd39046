#pragma once
// The column of icon buttons at the top right of the map (layers, background
// map, alerts with their badge, share, the alert-sound mute) and the caption
// card at
// the bottom centre (site, product and scan time, logo, attribution). The
// bodies return clicks; the frame applies them.

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/ui/tour/tour_state.hpp"
#include "app/ui/drawer/tool_window.hpp"

namespace gustline {

// One strip button: the glyph at 20 points on 44 x 44, accent when selected.
bool drawer_icon_button(const char* glyph, bool selected, ImU32 accent, std::string_view id);
// Shows `text` as the button's tooltip (and records it as the item's name).
bool attach_button_hover_text(bool clicked, std::string_view text, bool selected);

// The alerts badge: the count capped at 99, the colour by impact level.
std::string drawer_badge_text(std::uint64_t count);
ImU32 drawer_badge_colour(std::uint8_t level);

struct DrawerStripInput {
  bool panel_open = false;
  bool alerts_tab = false;
  bool basemap_open = false;
  ImU32 accent = IM_COL32(77, 163, 255, 255);
  std::uint64_t alerts_in_view = 0;
  std::uint8_t highest_level = 0;
  bool mute = false;  // alert sounds are muted
};
struct DrawerStripOutcome {
  bool layers = false, basemap = false, alerts = false, share = false;
  bool toggle_mute = false;
  std::optional<TourAnchor> alerts_rect;
};
DrawerStripOutcome show_drawer_strip(const DrawerStripInput& in);

// The panel flags after a strip click (the share click is the caller's).
struct DrawerStripFlags {
  bool panel_open = false;
  bool alerts_tab = false;
  bool basemap_open = false;
  bool operator==(const DrawerStripFlags&) const = default;
};
DrawerStripFlags apply_drawer_strip_clicks(DrawerStripFlags flags, const DrawerStripOutcome& out);

struct CaptionCardInput {
  std::string title;
  std::string site;
  ImU32 accent = IM_COL32(77, 163, 255, 255);
  std::string time;
  std::optional<ImTextureID> logo;
};
// "title · time", or the title alone without a time.
std::string caption_title_text(std::string_view title, std::string_view time);
void show_caption_card(const CaptionCardInput& in);
// The card in its floating area at the bottom centre, 10 points up.
// The card's left edge: centred on the map area, kept inside it (a card
// wider than the area starts at its left edge).
float caption_card_left(const UiRect& area, float width);
void show_caption_area(const CaptionCardInput& in, bool dark);

}  // namespace gustline
