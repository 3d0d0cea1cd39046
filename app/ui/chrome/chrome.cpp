/*
 * Turns the app's state into a per-frame view of the window chrome, draws it with ImGui and
 * returns what the user asked for. chrome_view gathers the layout and the pill's texts without
 * drawing; draw_window_chrome reads that view alone and fills a ChromeOutcome; apply_pill_outcome
 * writes the pill's part back to the app. Drawing therefore changes no app state itself, and
 * clicks take effect when the outcome is applied. The caption card's input and its countdown are
 * prepared here too, with the same scan time text as the pill.
 */
#include "app/ui/chrome/chrome.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <fmt/core.h>
#include <imgui.h>

#include "app/pane/frame_on_screen.hpp"
#include "app/pane/overlays/legend.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/state/app.hpp"
#include "app/ui/chrome/drawer_strip.hpp"
#include "app/ui/help/tour.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/ui_text.hpp"

namespace gustline {
namespace {

// Shared by the chrome's windows: no title bar or scrolling, no saved position, and no focus taken
// when one appears, so typing elsewhere goes on.
constexpr ImGuiWindowFlags kChromeAreaFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                              ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoNav |
                                              ImGuiWindowFlags_NoFocusOnAppearing;

// A text from outside used in a widget label: no "##" may change the id.
std::string chrome_label_text(std::string_view text) {
  std::string out(text);
  // Erasing one character and searching again from the start also catches longer runs: "a###b"
  // becomes "a##b", then "a#b".
  for (std::size_t at = out.find("##"); at != std::string::npos; at = out.find("##")) out.erase(at, 1);
  return out;
}

// An invisible area: the strip and the resize borders take the pointer, the
// pill and the menus stay above them.
bool chrome_begin_area(const char* name, const ChromeRect& r) {
  // The caller must call ImGui::End whatever this returns. Sizes are held at 1 or more, because
  // ImGui reads a size of 0 as "fit to the content".
  ImGui::SetNextWindowPos({r.min_x, r.min_y});
  ImGui::SetNextWindowSize({std::max(r.max_x - r.min_x, 1.0f), std::max(r.max_y - r.min_y, 1.0f)});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  // ImGui's default minimum window size is larger than a 6 point border and would swell it over
  // the map.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, {1, 1});
  const bool shown = ImGui::Begin(name, nullptr,
                                  kChromeAreaFlags | ImGuiWindowFlags_NoBackground |
                                      ImGuiWindowFlags_NoBringToFrontOnFocus);
  // Begin has already read both variables, so they can go before the content is drawn.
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
  // Reached only by a value outside the named edges.
  return ImGuiMouseCursor_Arrow;
}

bool title_bar_button(char32_t glyph, const char* tooltip) {
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 9.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
  ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(255, 255, 255, 26));
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(238, 238, 238, 255));
  // The tooltip after "##" is not shown but is part of the button's id, so buttons stay distinct
  // even if their glyphs matched.
  const std::string label = fmt::format("{}##{}", glyph_text(glyph), tooltip);
  const bool clicked = ImGui::Button(label.c_str());
  note_last_item(tooltip);
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(2);
  // Called after the pops so that the button's border, rounding and text colour do not carry over
  // to the tooltip.
  hover_text(tooltip);
  return clicked;
}

void draw_chrome_strip(const ChromeView& view, WindowRequests& out) {
  const ChromeLayout& l = view.layout;
  if (chrome_begin_area("##chrome strip", l.drag_strip)) {
    ImGui::InvisibleButton("##strip", {std::max(l.drag_strip.max_x - l.drag_strip.min_x, 1.0f),
                                       std::max(l.drag_strip.max_y - l.drag_strip.min_y, 1.0f)});
    note_last_item("window strip");
    // The double click is tested first, so it wins over a drag in the same frame. A drag counts
    // from 2 pixels on; a plain click asks for nothing.
    if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
      out.maximise = !view.maximised;
    else if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 2.0f))
      out.start_move = true;
  }
  // End pairs with Begin even when Begin returned false, here and for the windows below.
  ImGui::End();
  for (std::size_t i = 0; i < l.resize_borders.size(); ++i) {
    const auto& [edge, rect] = l.resize_borders[i];
    // The index gives each border a window of its own, so the same "##border" label inside them
    // yields different ids.
    const std::string name = fmt::format("##resize {}", i);
    if (chrome_begin_area(name.c_str(), rect)) {
      ImGui::InvisibleButton("##border", {std::max(rect.max_x - rect.min_x, 1.0f),
                                          std::max(rect.max_y - rect.min_y, 1.0f)});
      // Active is tested as well as hovered: while the button is held, the pointer may leave the
      // thin border and the cursor must keep its shape.
      if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(chrome_resize_cursor(edge));
      if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 1.0f)) out.resize = edge;
    }
    ImGui::End();
  }
  // The pivot {1, 0} places the window's top right corner at this point, so it grows leftwards
  // with its buttons.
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

// One row while the panel is open (its card starts 48 points lower): the
// panel toggle and the search hint; while it is closed a second row with the
// site, the scan and its time.
PillOutcome draw_pill(const ChromeView& view) {
  PillOutcome out;
  const PillView& p = view.pill;
  ImGui::SetNextWindowPos({view.layout.pill_x, view.layout.pill_y});
  // The width follows the content up to 300 points; the height is unbounded.
  ImGui::SetNextWindowSizeConstraints({0, 0}, {300, FLT_MAX});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 12.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {8, 6});
  if (ImGui::Begin("##pill", nullptr, kChromeAreaFlags | ImGuiWindowFlags_AlwaysAutoResize)) {
    note_window("##pill");
    const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    // Screen coordinates of the whole pill as left, top, right, bottom. It stays unset when Begin
    // returns false.
    out.rect = TourAnchor{at.x, at.y, at.x + size.x, at.y + size.y};
    const ImU32 accent = IM_COL32(p.accent[0], p.accent[1], p.accent[2], 255);
    // A colour is pushed in both cases so that the single pop below always matches.
    ImGui::PushStyleColor(ImGuiCol_Text, p.panel_open ? accent : ImGui::GetColorU32(ImGuiCol_Text));
    const std::string toggle = glyph_text(0xE2F0) + "##panel toggle";
    if (ImGui::Button(toggle.c_str(), {0, 26})) out.toggle_panel = true;
    ImGui::PopStyleColor();
    note_last_item("Show or hide the panel");
    hover_text("Show or hide the panel");
    // The search hint: opens the panel on its Data tab, ready to type.
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    const std::string hint = glyph_text(0xE30C) + "  Search layers, tools, places##search hint";
    if (ImGui::Button(hint.c_str(), {226, 26})) out.open_search = true;
    ImGui::PopStyleColor();
    note_last_item("Search layers, tools, places");
    // An open drawer page hides the second row just as the open panel does.
    if (!p.panel_open && !p.drawer_page) {
      const std::string site = chrome_label_text(p.site) + "##site";
      if (ImGui::SmallButton(site.c_str())) out.open_site_dialog = true;
      note_last_item("Choose the radar site");
      hover_text("Choose the radar site");
      // The dot appears only between two texts: with one of them empty the other stands alone, and
      // with both empty nothing is drawn.
      const std::string scan = p.summary.empty() ? p.time : p.time.empty() ? p.summary : p.summary + " · " + p.time;
      if (!scan.empty()) {
        ImGui::SameLine();
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        ImGui::TextUnformatted(scan.c_str());
        ImGui::PopStyleColor();
      }
      if (p.partial) {
        ImGui::SameLine();
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(220, 180, 0, 255));
        ui_label(p.partial->text);
        ImGui::PopStyleColor();
        // Asks about the label just drawn, so no other item may come between them.
        if (ImGui::IsItemHovered()) {
          ImGui::BeginTooltip();
          // The wrap width scales with the font: at size 13 it is 312 points.
          ImGui::PushTextWrapPos(ImGui::GetFontSize() * 24);
          ui_label(p.partial->hover);
          ImGui::PopTextWrapPos();
          ImGui::EndTooltip();
        }
      }
    }
  }
  ImGui::End();
  ImGui::PopStyleVar(2);
  return out;
}

void draw_streamer_hint(const ChromeView& view) {
  ImGui::SetNextWindowPos({view.layout.hint_right, view.layout.hint_top}, ImGuiCond_Always, {1, 0});
  // Replaces the alpha of the background colour pushed next, giving black at about 59 percent.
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
    // A string_view need not end in a null character, so the end is passed too.
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
    note_last_item(text);
  }
  ImGui::End();
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
}

// The time of the frame on screen, as the scrubber shows it, in the site's
// clock (UTC when chosen); nothing without a scan.
std::string chrome_scan_time_text(const App& app, const Pane& pane) {
  // A pane without a scan has no frame to name, and the callers treat the empty text as "no time".
  if (!pane.scan) return {};
  return frame_pill_time_text(pane_frame_on_screen(pane, app.settings.time_display, app.frame_times.wall));
}

}  // namespace

// Rounds to the nearest 1/32, a step a float holds exactly at screen sizes: 10.02 becomes 321/32 =
// 10.03125.
float snap_to_32nd(float v) {
  return std::round(v * 32.0f) / 32.0f;
}

// All positions derive from the snapped corners. For a viewport of 1280 by 800 at the origin the
// strip spans x 0 to 1220 and y 0 to 44, and the window buttons end at x 1210.
ChromeLayout chrome_layout(const ChromeRect& viewport) {
  ChromeLayout l;
  const float x0 = snap_to_32nd(viewport.min_x), y0 = snap_to_32nd(viewport.min_y);
  const float x1 = snap_to_32nd(viewport.max_x), y1 = snap_to_32nd(viewport.max_y);
  l.viewport = {x0, y0, x1, y1};
  // On a viewport narrower than 60 points the strip shrinks to zero width instead of turning
  // inside out.
  l.drag_strip = {x0, y0, std::max(x0, x1 - 60), y0 + 44};
  l.window_buttons_right = x1 - 70;
  l.window_buttons_top = y0 + 8;
  // Corners are 12 point squares and edges 6 points thick. Edges start where corners end, so the
  // rectangles do not overlap: at 1280 by 800 the north edge runs from x 12 to 1268.
  constexpr float c = 12, e = 6;
  l.resize_borders = {{
      {ResizeEdge::NorthWest, {x0, y0, x0 + c, y0 + c}},
      {ResizeEdge::NorthEast, {x1 - c, y0, x1, y0 + c}},
      {ResizeEdge::SouthWest, {x0, y1 - c, x0 + c, y1}},
      {ResizeEdge::SouthEast, {x1 - c, y1 - c, x1, y1}},
      {ResizeEdge::North, {x0 + c, y0, x1 - c, y0 + e}},
      {ResizeEdge::South, {x0 + c, y1 - e, x1 - c, y1}},
      {ResizeEdge::East, {x1 - e, y0 + c, x1, y1 - c}},
      {ResizeEdge::West, {x0, y0 + c, x0 + e, y1 - c}},
  }};
  l.pill_x = x0 + 10;
  l.pill_y = y0 + 10;
  // Left of the colour bar and its labels along the pane's right edge.
  l.hint_right = x1 - kLegendClearance;
  l.hint_top = y0 + 10;
  return l;
}

PillView pill_view(const App& app, const Rgb& accent) {
  PillView v;
  const Pane& pane = app.panes.at(app.active_pane);
  // The dash gives the site button something to show and click while no site is set.
  v.site = pane.site && !pane.site->empty() ? *pane.site : "—";
  if (pane.scan) {
    const std::string& summary = pane.coverage_label;
    // Cuts the label at its first " (": "Rain (80%)" gives "Rain". Without one, find returns npos
    // and substr keeps the whole text.
    v.summary = summary.substr(0, summary.find(" ("));
    v.time = chrome_scan_time_text(app, pane);
    v.partial = partial_scan_mark(pane.scan->scan.get());
  }
  v.panel_open = app.ui->panel_open;
  v.drawer_page = !app.ui->drawer.stack.empty();
  v.accent = accent;
  return v;
}

// Both texts are literals, so the returned view stays valid for the whole run.
std::string_view streamer_hint_text(bool tour) {
  return tour ? "OBS · tour (F8 exit · F9 stop tour)" : "OBS mode (F8 exit · F9 tour)";
}

// True once the count is at zero: 2 gives 1 and false, 1 gives 0 and true. A count already at 0
// stays there and gives true, without wrapping to 255.
bool caption_countdown_step(std::uint8_t& countdown) {
  if (countdown > 0) --countdown;
  return countdown == 0;
}

CaptionCardInput caption_card_view(const App& app, std::uint32_t accent) {
  CaptionCardInput in;
  const Pane& pane = app.panes.at(app.active_pane);
  in.site = pane.site && !pane.site->empty() ? *pane.site : "no site";
  in.title = std::string(tour_moment(pane.product).name);
  in.accent = accent;
  in.time = chrome_scan_time_text(app, pane);
  return in;
}

ChromeView chrome_view(const App& app, const ChromeRect& viewport, bool decorated, bool maximised,
                       const Rgb& accent) {
  ChromeView v;
  v.layout = chrome_layout(viewport);
  v.decorated = decorated;
  v.streamer = app.ui->streamer_mode;
  v.tour = app.ui->streamer_tour;
  v.maximised = maximised;
  v.pill = pill_view(app, accent);
  return v;
}

// The maximise value is the wanted state, not a toggle: Restore writes false and Maximize writes
// true.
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

// In streamer mode the hint replaces both strip and pill, and the outcome stays at its defaults. A
// decorated window skips the strip, since the system's frame already moves and resizes it.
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

// The order decides when several choices arrive together: search opens the panel even after a
// toggle closed it, and close_panel, coming last, wins over both.
void apply_pill_outcome(App& app, const PillOutcome& outcome) {
  if (outcome.toggle_panel) app.ui->panel_open = !app.ui->panel_open;
  if (outcome.open_search) {
    app.ui->panel_open = true;
    overlay_on(app.overlays, OverlayKind::AlertPanel) = false;
    app.ui->focus_panel_search = true;
  }
  // A dialog already open keeps its state instead of being replaced by a fresh one.
  if (outcome.open_site_dialog && !app.ui->site_dialog) app.ui->site_dialog = SiteDialogState{};
  if (outcome.close_panel) app.ui->panel_open = false;
}

}  // namespace gustline
