#include "app/ui/panel/panel_body.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/core.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/ui/catalogue/catalogue_list.hpp"
#include "app/ui/ui_context.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_text.hpp"

namespace gustline {
namespace {

std::string_view panel_trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n\f\v");
  return s.substr(first, last - first + 1);
}

// The header row: title, the two tabs and the close button.
void draw_panel_header(const MainPanelView& v, MainPanelOutcome& out) {
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(v.accent[0], v.accent[1], v.accent[2], 255));
  ImGui::TextUnformatted("Gustline");
  ImGui::PopStyleColor();
  ImGui::SameLine(0, 4);
  const auto tab = [&](const char* label, const std::string& text, bool selected, bool value) {
    if (selected) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    const std::string id = text + "##" + label;
    if (ImGui::Button(id.c_str()) && !selected) out.alerts_tab = value;
    note_last_item(text);
    if (selected) ImGui::PopStyleColor();
  };
  tab("data tab", "Data", !v.alerts_tab, false);
  ImGui::SameLine();
  tab("alerts tab", alerts_tab_text(v.alerts.size(), v.alerts_feed), v.alerts_tab, true);
  ImGui::SameLine();
  const std::string close = glyph_text(0xE4F6) + "##close panel";
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x -
                                                            ImGui::CalcTextSize(close.c_str(), nullptr, true).x -
                                                            ImGui::GetStyle().FramePadding.x * 2));
  if (ImGui::Button(close.c_str())) out.close = true;
  note_last_item("Close this panel");
  hover_text("Close this panel");
}

void draw_threshold_row(const ProductOptionsView& v, ProductOptionsEdit& e) {
  bool on = v.threshold_on;
  if (ui_checkbox("Threshold", &on)) e.threshold_on = on;
  hover_text("Hide everything below a value — cuts light rain out of the picture");
  if (!on) return;
  float value = v.threshold.value_or((v.range.min + v.range.max) / 2);
  if (!v.threshold) e.threshold = value;
  float shown = value * v.range.factor;
  const float lo = v.range.min * v.range.factor, hi = v.range.max * v.range.factor;
  const std::string format = v.range.unit.empty() ? std::string("%.0f") : fmt::format("%.0f {}", v.range.unit);
  if (ui_slider_float("##threshold", &shown, lo, hi, format.c_str())) {
    // A typed value can be anything: held to the range, never NaN.
    const float stored = clamp_finite(shown / v.range.factor, v.range.min, v.range.max, value);
    e.threshold = stored;
  }
}

}  // namespace

ProductOptionsEdit draw_product_options(const ProductOptionsView& v) {
  ProductOptionsEdit e;
  if (v.moment == dezova::Moment::Velocity) {
    bool dealias = v.dealias;
    if (ui_checkbox("Dealias", &dealias)) e.dealias = dealias;
    hover_text("Unfold aliased velocity (region-based dealiasing)");
    bool srv = v.srv;
    if (ui_checkbox("Storm-relative", &srv)) e.srv = srv;
    if (srv) {
      float dir = v.motion_dir, kt = v.motion_kt;
      ImGui::TextUnformatted("Motion:");
      ImGui::SameLine();
      ImGui::SetNextItemWidth(90);
      if (ui_drag_scalar("##motion dir", ImGuiDataType_Float, &dir, 1.0f, nullptr, nullptr, "%.0f°"))
        e.motion_dir = clamp_finite(dir, 0, 359, v.motion_dir);
      ImGui::SameLine();
      ImGui::SetNextItemWidth(90);
      if (ui_drag_scalar("##motion kt", ImGuiDataType_Float, &kt, 1.0f, nullptr, nullptr, "%.0f kt"))
        e.motion_kt = clamp_finite(kt, 0, 150, v.motion_kt);
      if (ui_button("From storm cells")) e.from_cells = true;
      hover_text("Set motion to the SCIT storm-cell mean (needs L3 storm cells)");
    }
  } else if (v.moment == dezova::Moment::Reflectivity) {
    bool tint = v.precip_tint;
    if (ui_checkbox("Tint by precipitation type", &tint)) e.precip_tint = tint;
    hover_text(
        "Colour the echo blue where it is falling as snow and pink where it is freezing rain or sleet, from the "
        "MRMS surface type. Reflectivity alone cannot tell them apart.");
  }
  draw_threshold_row(v, e);
  return e;
}

MainPanelOutcome draw_main_panel(const MainPanelView& v, PanelState& state) {
  MainPanelOutcome out;
  std::string& query = state.search_text;
  // Under the pill and the time bar's top, as wide as its words: each
  // grows with the interface's scale.
  const float zoom = ui_zoom();
  ImGui::SetNextWindowPos({10 * zoom, 58 * zoom});
  ImGui::SetNextWindowSizeConstraints({300 * zoom, 0}, {300 * zoom, std::round(v.height * 32) / 32});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 18.0f * zoom);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {12 * zoom, 9 * zoom});
  constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                           ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                                           ImGuiWindowFlags_NoFocusOnAppearing;
  if (std::exchange(state.focus_window, false)) ImGui::SetNextWindowFocus();
  if (ImGui::Begin("panel", nullptr, kPanelFlags)) {
    note_window("panel");
    const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    out.tour_panel = TourAnchor{at.x, at.y, at.x + size.x, at.y + size.y};
    draw_panel_header(v, out);
    ImGui::Separator();
    if (v.alerts_tab) {
      bool mute = v.mute;
      out.alert = draw_alerts_view(v.alerts, v.alerts_feed, mute);
      if (mute != v.mute) out.mute = mute;
    } else {
      // Site and product, then the tilts: one group, the tour's products stop.
      ImGui::BeginGroup();
      std::string site = glyph_text(0xE0F2) + "  " + v.site;
      for (std::size_t at = site.find("##"); at != std::string::npos; at = site.find("##")) site.erase(at, 1);
      site += "##panel site";
      if (ImGui::Button(site.c_str())) out.open_site_dialog = true;
      note_last_item("Choose the radar site");
      hover_text("Choose the radar site");
      ImGui::SameLine();
      ImGui::PushTextWrapPos(0);
      ImGui::TextUnformatted(v.product.c_str());
      ImGui::PopTextWrapPos();
      note_last_item(v.product);
      // The tilt strip.
      ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(150, 150, 150, 255));
      ImGui::TextUnformatted("Tilt");
      ImGui::PopStyleColor();
      hover_text("How high above the ground the beam is looking");
      ImGui::SameLine();
      if (v.tilts.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        ImGui::TextUnformatted("\u2014");
        ImGui::PopStyleColor();
      } else {
        // A volume has a dozen and more tilts: they wrap under the first one
        // at the panel's edge instead of running on past it.
        ImGui::BeginGroup();
        const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
        for (std::size_t i = 0; i < v.tilts.size(); ++i) {
          const std::string label = fmt::format("{:.1f}\u00b0##tilt{}", v.tilts[i], i);
          const float width = ImGui::CalcTextSize(label.c_str(), nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2;
          if (i > 0 && ImGui::GetItemRectMax().x + 2 + width <= right) ImGui::SameLine(0, 2);
          const bool selected = i == v.tilt;
          if (selected) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
          if (ImGui::Button(label.c_str())) out.tilt = i;
          note_last_item(fmt::format("{:.1f}\u00b0", v.tilts[i]));
          if (selected) ImGui::PopStyleColor();
        }
        ImGui::EndGroup();
      }
      ImGui::EndGroup();
      const ImVec2 rows_min = ImGui::GetItemRectMin(), rows_max = ImGui::GetItemRectMax();
      // The tour spotlights only what is on screen: a panel scrolled away
      // from the group is scrolled back to it first, and meanwhile the
      // group's hidden part is no target.
      const ImRect shown = ImGui::GetCurrentWindow()->InnerClipRect;
      if (v.tour_products && (rows_min.y < shown.Min.y || rows_max.y > shown.Max.y))
        ImGui::SetScrollFromPosY(rows_min.y - ImGui::GetWindowPos().y - ImGui::GetStyle().ItemSpacing.y, 0.0f);
      const float top = std::max(rows_min.y, shown.Min.y), bottom = std::min(rows_max.y, shown.Max.y);
      if (top < bottom) out.tour_rows = TourAnchor{rows_min.x, top, rows_max.x, bottom};
      if (ImGui::CollapsingHeader("Product options", ImGuiTreeNodeFlags_DefaultOpen))
        out.options = draw_product_options(v.options);
      ImGui::Separator();
      // The catalogue search.
      // The focus waits for the panel's second frame: on its first the
      // panel has no size yet, and the focus would scroll the header away.
      if (state.focus_search && !ImGui::IsWindowAppearing()) {
        state.focus_search = false;
        ImGui::SetKeyboardFocusHere();
      }
      ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - 4, 40.0f));
      const bool typed_enter = ui_input_text_with_hint("##panel search", "Search layers, tools, places…", &query,
                                                       ImGuiInputTextFlags_EnterReturnsTrue);
      // An Enter typed ahead waits for the frame after its text went in:
      // the field hands its text over as it is drawn.
      const bool held_enter = !state.awaiting_search && std::exchange(state.enter_pending, false);
      // As a typed Enter does, the held one leaves the field: it would hand
      // its text back after the command ran and cleared it.
      if (held_enter) ImGui::ClearActiveID();
      const bool enter = typed_enter || held_enter;
      if (ImGui::IsItemActive() && state.awaiting_search) {
        // What was typed since the search was asked for, in the order typed,
        // into the field that has the keys now (the toolkit drops the
        // characters of the frame a field takes the keyboard in).
        if (ImGuiInputTextState* field = ImGui::GetInputTextState(ImGui::GetItemID()))
          for (std::size_t at = 0; at < state.typed_ahead.size();) {
            unsigned int c = 0;
            const int n = ImTextCharFromUtf8(&c, state.typed_ahead.c_str() + at, nullptr);
            if (n <= 0) break;
            field->OnKeyPressed(static_cast<int>(c));
            at += static_cast<std::size_t>(n);
          }
        state.typed_ahead.clear();
        state.awaiting_search = false;
        state.enter_pending = std::exchange(state.enter_typed_ahead, false);
      }
      ImGui::Dummy({0, 4});
      const std::span<const CommandEntry> catalogue =
          v.catalogue ? std::span<const CommandEntry>(*v.catalogue) : std::span<const CommandEntry>();
      const auto best = enter ? best_catalogue_match(catalogue, query) : std::nullopt;
      // Enter with nothing of the catalogue matching is "Fly to" the text.
      if (enter && !best && !panel_trim(query).empty()) out.place_request = std::string(panel_trim(query));
      if (best) {
        out.command = catalogue[*best].action;
      } else {
        // The panel grows with its content: the list takes what the rows above
        // leave, and no more than leaves the Map and App sections in reach.
        const float height = std::clamp(v.height - 330.0f, 120.0f, 280.0f);
        ImGui::BeginChild("catalogue results", {0, height}, false, ImGuiWindowFlags_NavFlattened);
        auto list = draw_layer_catalogue_list(catalogue, query, v.layer_order, v.accent,
                                              [&] { out.layer_options = draw_layer_options(v.layer_options); });
        ImGui::EndChild();
        if (list.action) out.command = std::move(list.action);
        out.layer_order = std::move(list.layer_order);
      }
      const std::string_view trimmed = panel_trim(query);
      if (!trimmed.empty()) {
        ImGui::Dummy({0, 4});
        const std::string text = fmt::format("{}  Fly to \u201c{}\u201d###fly to", glyph_text(0xE3B6), trimmed);
        if (ImGui::Button(text.c_str(), {ImGui::GetContentRegionAvail().x, 34})) out.place_request = std::string(trimmed);
        note_last_item("Fly to");
        hover_text("Search the place name and move the map there");
      }
      ImGui::Dummy({0, 4});
      if (ImGui::CollapsingHeader("Map", ImGuiTreeNodeFlags_DefaultOpen)) out.map = draw_map_section(v.map);
      if (ImGui::CollapsingHeader("App", ImGuiTreeNodeFlags_DefaultOpen)) out.menu = draw_app_menu(v.menu);
    }
  }
  ImGui::End();
  ImGui::PopStyleVar(2);
  return out;
}

}  // namespace gustline
