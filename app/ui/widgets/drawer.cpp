/*
 * Shows tool windows as stacked pages of one side drawer. An open window calls show_side_drawer
 * each frame; the page added last gets its header drawn and receives the placement for its body,
 * while covered pages get an empty result. DrawerState carries the stack and the latest requests
 * from frame to frame, and settle_drawer_stack ends the frame's round. begin_drawer_edge_window
 * stands apart and opens an ordinary window without that state.
 */
#include "app/ui/widgets/drawer.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "app/ui/widgets/drawer_strip_edge.hpp"
#include "app/ui/ui_context.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

// The icon font's close, back and gear glyphs.
constexpr const char* kDrawerCloseGlyph = "\xee\x93\xb6";  // U+E4F6
constexpr const char* kDrawerBackGlyph = "\xee\x84\xb8";   // U+E138
constexpr const char* kDrawerGearGlyph = "\xee\x89\xb0";   // U+E270

bool drawer_contains(const std::vector<std::string>& list, std::string_view title) {
  return std::find(list.begin(), list.end(), title) != list.end();
}

// An icon button recorded under its tooltip, so tests find it by "Close".
bool drawer_icon_button(const char* glyph, const char* id, const char* tooltip) {
  // The text after "##" gives the button its id, apart from the glyph shown.
  const std::string label = std::string(glyph) + "##" + id;
  const bool clicked = ImGui::Button(label.c_str());
  note_last_item(tooltip);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tooltip);
  return clicked;
}

}  // namespace

DrawerGeometry drawer_geometry(const UiRect& r, float requested_width, float zoom) {
  DrawerGeometry g;
  g.x = r.min_x + 10 * zoom;
  const float room = r.width() - 20 * zoom;
  requested_width *= zoom;
  // With zoom 1 and a region 400 wide, 20 go to the margins, so a request for 460 is cut to 380.
  g.width = room < requested_width ? room : requested_width;
  g.header_top = r.min_y + 58 * zoom;
  g.header_bottom = r.min_y + 102 * zoom;
  g.body_top = r.min_y + 106 * zoom;
  // The body ends 96 above the region's bottom but keeps a height of at least 152. At zoom 1 a
  // region 300 high would end it at 204, so 258 is used.
  const float low = r.max_y - 96 * zoom, floor = r.min_y + 258 * zoom;
  g.body_bottom = low > floor ? low : floor;
  return g;
}

DrawerSlide drawer_slide(double now, double opened_at, float width, bool animations_off) {
  if (animations_off) return {};
  // The slide takes a quarter of a second, as t reaches 1 after 0.25 s.
  const double t = (now - opened_at) * 4;
  if (!(t < 1)) return {};
  const double s = std::clamp(t, 0.0, 1.0) - 1;
  // An ease-out that overshoots: e is 0 at the start, which puts the drawer width + 10 to the
  // left. Halfway, s is -0.5 and e about 1.088, so the offset turns negative and the drawer passes
  // its place before settling back.
  const double e = 1 + 2.70158 * s * s * s + 1.70158 * s * s;
  return {static_cast<float>((width + 10) * (1 - e)), true};
}

bool drawer_request(DrawerState& d, std::uint64_t frame_nr, double now, std::string_view title, bool open) {
  if (!open) return false;
  if (frame_nr != d.frame_nr) {
    // Only what was asked for in the frame just before keeps its place: after
    // frames in which no window asked at all, the old requests are stale.
    if (frame_nr != d.frame_nr + 1) d.requested.clear();
    // Runs at the first request of a new frame, when the list still holds the previous frame's
    // titles. With A and B stacked and only A asked for last time, B drops out and A becomes the
    // top.
    std::erase_if(d.stack, [&](const std::string& t) { return !drawer_contains(d.requested, t); });
    d.requested.clear();
    d.frame_nr = frame_nr;
  }
  d.requested.emplace_back(title);
  // The slide starts only from an empty stack; a page opened over another appears in place.
  if (d.stack.empty()) d.opened_at = now;
  if (!drawer_contains(d.stack, title)) {
    d.stack.emplace_back(title);
    // A new page starts with the quick settings closed, whatever the page below had.
    d.quick_settings = false;
  }
  return d.stack.back() == title;
}

// Has to run after the frame's drawers. If the stored frame number is behind, no window asked this
// frame and the stack is emptied. close_all holds until the stack is empty, because each window
// closes in its own call.
void settle_drawer_stack(DrawerState& d, std::uint64_t frame_nr) {
  if (d.frame_nr != frame_nr) d.stack.clear();
  if (d.stack.empty()) d.close_all = false;
}

std::optional<ToolWindow> show_side_drawer(DrawerState& drawer, std::string_view title, bool& open,
                                           std::uint8_t gear, float width, ToolWindow window) {
  const auto frame_nr = static_cast<std::uint64_t>(ImGui::GetFrameCount());
  const double now = ImGui::GetTime();
  // This text is the page's key in the stack, so two drawers must not share it.
  const std::string shown_title = strip_id_markers(title);
  const bool top = drawer_request(drawer, frame_nr, now, shown_title, open);
  // close_all also reaches covered pages, while close_top is used up by the top page, so one
  // request closes one page.
  if (open && (drawer.close_all || (top && drawer.close_top))) {
    // Off the stack at once: the page under it is the top in the next frame.
    if (top) drawer.close_top = false;
    std::erase(drawer.stack, shown_title);
    std::erase(drawer.requested, shown_title);
    open = false;
    return std::nullopt;
  }
  if (!top) return std::nullopt;
  const DrawerGeometry g = drawer_geometry(ui_content_rect(), width, ui_zoom());
  const DrawerSlide slide = drawer_slide(now, drawer.opened_at, g.width, ui_animations_off());
  // The position follows the clock, so further frames are needed until the slide ends.
  if (slide.moving) request_ui_frame_within(0);
  const float x = g.x - slide.offset;

  bool close = false;
  ImGui::SetNextWindowPos(ImVec2(x, g.header_top), ImGuiCond_Always);
  ImGui::SetNextWindowSize(ImVec2(g.width, g.header_bottom - g.header_top), ImGuiCond_Always);
  push_card_frame(card_frame(ui_style_is_dark(), 250));
  const ImGuiWindowFlags header_flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollWithMouse;
  if (ImGui::Begin(kDrawerHeaderId, nullptr, header_flags)) {
    note_window(kDrawerHeaderId);
    const bool stacked = drawer.stack.size() >= 2;
    close = stacked ? drawer_icon_button(kDrawerBackGlyph, "drawer_back", "Back")
                    : drawer_icon_button(kDrawerCloseGlyph, "drawer_close", "Close");
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ui_sized_text(shown_title, 16, ImGui::GetColorU32(ImGuiCol_Text));
    if (gear == 1) {
      // At the card's right edge inside its margin, by the button's own width.
      const float button = ImGui::CalcTextSize(kDrawerGearGlyph).x + ImGui::GetStyle().FramePadding.x * 2;
      ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - button));
      if (drawer_icon_button(kDrawerGearGlyph, "drawer_gear", "Quick settings for this page"))
        drawer.quick_settings = !drawer.quick_settings;
    }
  }
  // ImGui requires End even when Begin returned false, and the card frame must be popped before
  // the early return below.
  ImGui::End();
  pop_card_frame();
  if (close) {
    open = false;
    return std::nullopt;
  }

  // The body shares the header's x, so both cards slide together.
  window.fixed_pos = ImVec2(x, g.body_top);
  window.fixed_size = ImVec2(g.width, g.body_bottom - g.body_top);
  window.confine.reset();
  window.resizable = false;
  window.collapsible = false;
  window.title_bar = false;
  window.scroll_y = true;
  window.rounding = 18;
  window.padding = ImVec2(12, 8);
  return window;
}


// The caller must call ImGui::End whatever this returns. Position and size apply only on first
// use, so a window the user has moved keeps its place.
bool begin_drawer_edge_window(const char* title, bool* open, float width) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // Left of the button column, which stands left of the colour bar's labels.
  const float zoom = ui_zoom();
  width *= zoom;
  const float right = display.x - kDrawerStripRightInset - (kDrawerStripButton + 8) * zoom;
  ImGui::SetNextWindowPos({std::max(right - width, 0.0f), 40 * zoom}, ImGuiCond_FirstUseEver);
  // At zoom 1 a display 900 high gives a window 760 high; one 300 high gives the minimum of 200.
  ImGui::SetNextWindowSize({width, std::max(display.y - 140 * zoom, 200.0f)}, ImGuiCond_FirstUseEver);
  const bool shown = ImGui::Begin(title, open);
  if (shown) note_window(title);
  return shown;
}

}  // namespace gustline
