#include "app/ui/chrome/chrome_body.hpp"

#include <algorithm>
#include <cfloat>

#include <fmt/core.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/ui/ui_context.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_text.hpp"

namespace gustline {
namespace {

constexpr ImGuiWindowFlags kChromeAreaFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                              ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoNav |
                                              ImGuiWindowFlags_NoFocusOnAppearing;

// A text from outside used in a widget label: no "##" may change the id.
std::string chrome_label_text(std::string_view text) {
  std::string out(text);
  for (std::size_t at = out.find("##"); at != std::string::npos; at = out.find("##")) out.erase(at, 1);
  return out;
}

// An invisible area: the strip and the resize borders take the pointer, the
// pill and the menus stay above them.
bool chrome_begin_area(const char* name, const ChromeRect& r) {
  ImGui::SetNextWindowPos({r.min_x, r.min_y});
  ImGui::SetNextWindowSize({std::max(r.max_x - r.min_x, 1.0f), std::max(r.max_y - r.min_y, 1.0f)});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, {1, 1});
  const bool shown = ImGui::Begin(name, nullptr,
                                  kChromeAreaFlags | ImGuiWindowFlags_NoBackground |
                                      ImGuiWindowFlags_NoBringToFrontOnFocus);
  ImGui::PopStyleVar(2);
  return shown;
}

ImGuiMouseCursor chrome_resize_cursor(ResizeEdge e) {
  switch (e) {
    case ResizeEdge::North:
    case ResizeEdge::South:
      return ImGuiMouseCursor_ResizeNS;
    case ResizeEdge::East:
    case ResizeEdge::West:
      return ImGuiMouseCursor_ResizeEW;
    case ResizeEdge::NorthWest:
    case ResizeEdge::SouthEast:
      return ImGuiMouseCursor_ResizeNWSE;
    case ResizeEdge::NorthEast:
    case ResizeEdge::SouthWest:
      return ImGuiMouseCursor_ResizeNESW;
  }
  return ImGuiMouseCursor_Arrow;
}

bool title_bar_button(char32_t glyph, const char* tooltip) {
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 9.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
  ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(255, 255, 255, 26));
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(238, 238, 238, 255));
  const std::string label = fmt::format("{}##{}", glyph_text(glyph), tooltip);
  const bool clicked = ImGui::Button(label.c_str());
  note_last_item(tooltip);
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(2);
  hover_text(tooltip);
  return clicked;
}

void draw_chrome_strip(const ChromeView& view, WindowRequests& out) {
  const ChromeLayout& l = view.layout;
  if (chrome_begin_area("##chrome strip", l.drag_strip)) {
    ImGui::InvisibleButton("##strip", {std::max(l.drag_strip.max_x - l.drag_strip.min_x, 1.0f),
                                       std::max(l.drag_strip.max_y - l.drag_strip.min_y, 1.0f)});
    note_last_item("window strip");
    if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
      out.maximise = !view.maximised;
    else if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 2.0f))
      out.start_move = true;
  }
  ImGui::End();
  for (std::size_t i = 0; i < l.resize_borders.size(); ++i) {
    const auto& [edge, rect] = l.resize_borders[i];
    const std::string name = fmt::format("##resize {}", i);
    if (chrome_begin_area(name.c_str(), rect)) {
      ImGui::InvisibleButton("##border", {std::max(rect.max_x - rect.min_x, 1.0f),
                                          std::max(rect.max_y - rect.min_y, 1.0f)});
      if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(chrome_resize_cursor(edge));
      if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 1.0f)) out.resize = edge;
    }
    ImGui::End();
  }
  ImGui::SetNextWindowPos({l.window_buttons_right, l.window_buttons_top}, ImGuiCond_Always, {1, 0});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {4, 4});
  if (ImGui::Begin("##window buttons", nullptr,
                   kChromeAreaFlags | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_AlwaysAutoResize)) {
    note_window("##window buttons");
    merge_window_requests(out, draw_window_buttons(view.maximised));
  }
  ImGui::End();
  ImGui::PopStyleVar(2);
}

// A mark of the pill in its colour, its hover wrapped at `wrap_em` font sizes.
void chrome_marked_label(const std::string& text, const std::string& hover, ImU32 colour, float wrap_em) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ui_label(text);
  ImGui::PopStyleColor();
  if (!ImGui::IsItemHovered()) return;
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * wrap_em);
  ui_label(hover);
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

// One row while the panel is open (its card starts 48 points lower): the
// panel toggle and the search hint; while it is closed a second row with the
// site, the scan and its time. A row naming the stale feeds stands between
// (a mark on the first row while the panel is open).
PillOutcome draw_pill(const ChromeView& view) {
  PillOutcome out;
  const PillView& p = view.pill;
  // The pill's own sizes grow with the interface's scale as its text does:
  // at 2 a hint of the width set for 1 would cut its own words.
  const float zoom = ui_zoom();
  ImGui::SetNextWindowPos({view.layout.pill_x, view.layout.pill_y});
  ImGui::SetNextWindowSizeConstraints({0, 0}, {300 * zoom, FLT_MAX});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 12.0f * zoom);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {8 * zoom, 6 * zoom});
  if (ImGui::Begin("##pill", nullptr, kChromeAreaFlags | ImGuiWindowFlags_AlwaysAutoResize)) {
    note_window("##pill");
    const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    out.rect = TourAnchor{at.x, at.y, at.x + size.x, at.y + size.y};
    const ImU32 accent = IM_COL32(p.accent[0], p.accent[1], p.accent[2], 255);
    ImGui::PushStyleColor(ImGuiCol_Text, p.panel_open ? accent : ImGui::GetColorU32(ImGuiCol_Text));
    const std::string toggle = glyph_text(0xE2F0) + "##panel toggle";
    if (ImGui::Button(toggle.c_str(), {0, 26 * zoom})) out.toggle_panel = true;
    ImGui::PopStyleColor();
    note_last_item("Show or hide the panel");
    hover_text("Show or hide the panel");
    // The search hint: opens the panel on its Data tab, ready to type.
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    const std::string hint = glyph_text(0xE30C) + "  Search layers, tools, places##search hint";
    // With the panel or a drawer page open the pill keeps its one row (their
    // cards start below it): a stale feed is then a mark after a narrower
    // search hint, named in full on hover.
    const bool one_row = p.panel_open || p.drawer_page;
    const bool stale_mark = p.stale && one_row;
    if (ImGui::Button(hint.c_str(), {(stale_mark ? 196.0f : 226.0f) * zoom, 26 * zoom})) out.open_search = true;
    ImGui::PopStyleColor();
    note_last_item("Search layers, tools, places");
    constexpr ImU32 kStaleColour = IM_COL32(235, 170, 40, 255);
    if (stale_mark) {
      ImGui::SameLine();
      ImGui::AlignTextToFramePadding();
      chrome_marked_label("⚠", p.stale->hover, kStaleColour, 30);
    } else if (p.stale) {
      // The one place a stale feed is named: over whatever else the pill
      // shows, wrapped inside its width.
      ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 280 * zoom);
      chrome_marked_label(p.stale->text, p.stale->hover, kStaleColour, 30);
      ImGui::PopTextWrapPos();
    }
    if (!p.panel_open && !p.drawer_page) {
      const std::string site = chrome_label_text(p.site) + "##site";
      if (ImGui::SmallButton(site.c_str())) out.open_site_dialog = true;
      note_last_item("Choose the radar site");
      hover_text("Choose the radar site");
      const std::string scan = p.summary.empty() ? p.time : p.time.empty() ? p.summary : p.summary + " · " + p.time;
      if (!scan.empty()) {
        ImGui::SameLine();
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        ImGui::TextUnformatted(scan.c_str());
        ImGui::PopStyleColor();
      }
      if (p.partial) {
        ImGui::SameLine();
        chrome_marked_label(p.partial->text, p.partial->hover, IM_COL32(220, 180, 0, 255), 24);
      }
    }
  }
  ImGui::End();
  ImGui::PopStyleVar(2);
  return out;
}

void draw_streamer_hint(const ChromeView& view) {
  ImGui::SetNextWindowPos({view.layout.hint_right, view.layout.hint_top}, ImGuiCond_Always, {1, 0});
  ImGui::SetNextWindowBgAlpha(150.0f / 255.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 255));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {8, 4});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 4.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  if (ImGui::Begin("obs_hint", nullptr,
                   kChromeAreaFlags | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs)) {
    note_window("obs_hint");
    const std::string_view text = streamer_hint_text(view.tour);
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(200, 200, 200, 200));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
    note_last_item(text);
  }
  ImGui::End();
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
}

}  // namespace

WindowRequests draw_window_buttons(bool maximised) {
  WindowRequests out;
  if (title_bar_button(0xE32A, "Minimize")) out.minimise = true;
  ImGui::SameLine(0, 4);
  if (maximised) {
    if (title_bar_button(0xE1CE, "Restore")) out.maximise = false;
  } else if (title_bar_button(0xE1D0, "Maximize")) {
    out.maximise = true;
  }
  ImGui::SameLine(0, 4);
  if (title_bar_button(0xE4F6, "Close")) out.close = true;
  return out;
}

ChromeOutcome draw_window_chrome(const ChromeView& view) {
  ChromeOutcome out;
  if (view.streamer) {
    draw_streamer_hint(view);
    return out;
  }
  if (!view.decorated) draw_chrome_strip(view, out.window);
  out.pill = draw_pill(view);
  return out;
}

std::string caption_title_text(std::string_view title, std::string_view time) {
  std::string out(title);
  if (!time.empty()) {
    out += " \u00b7 ";
    out += time;
  }
  return out;
}

float caption_card_left(const UiRect& area, float width) {
  const float centred = (area.min_x + area.max_x - width) / 2;
  return std::max(area.min_x, std::min(centred, area.max_x - width));
}

void show_caption_card(const CaptionCardView& in) {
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

void show_caption_area(const CaptionCardView& in, bool dark) {
  const UiRect r = ui_content_rect();
  // A placed area is not pushed back by the toolkit: the card's width of the
  // last frame keeps it inside the map on a narrow window.
  float width = 0;
  if (const ImGuiWindow* known = ImGui::FindWindowByName("##caption_card")) width = known->Size.x;
  ImGui::SetNextWindowPos(ImVec2(caption_card_left(r, width), r.max_y - 10), ImGuiCond_Always, ImVec2(0, 1));
  push_card_frame(card_frame(dark, 245));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoInputs;
  const bool shown = ImGui::Begin("##caption_card", nullptr, flags);
  pop_card_frame();
  if (shown) show_caption_card(in);
  ImGui::End();
}

CaptionStampOutcome draw_caption_stamp(const CaptionCardView& view, bool dark) {
  show_caption_area(view, dark);
  return {.card_drawn = true};
}

}  // namespace gustline
