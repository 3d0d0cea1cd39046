#include "app/ui/panel/startup_pack.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <fmt/core.h>
#include <imgui.h>

#include "app/ui/ui_record.hpp"
#include "app/ui/ui_text.hpp"
#include "app/ui/widgets/value_widgets.hpp"

namespace gustline {
namespace {

// A long count wraps at the panel's edge.
void startup_pack_weak(const std::string& text) {
  faint_wrapped_text(text);
}

// The hover text of the item just drawn, kept for the section's end, where
// the progress line's place is known.
void startup_pack_hover(std::string_view text, std::string_view& hovered) {
  if (ImGui::IsItemHovered()) hovered = text;
}

std::optional<bool> startup_pack_checkbox(const char* label, bool value, const char* hover,
                                          std::string_view& hovered) {
  bool v = value;
  const bool changed = ui_checkbox(label, &v);
  startup_pack_hover(hover, hovered);
  return changed ? std::optional(v) : std::nullopt;
}

}  // namespace

std::string startup_pack_figures(const StartupPackView& v) {
  return fmt::format("Offline pack: {} tiles ≈ {:.0f} MB (z{}–{}, current view)", v.tiles, std::round(v.megabytes),
                     v.min_zoom, v.max_zoom);
}

bool startup_pack_too_large(const StartupPackView& v) {
  return v.megabytes > kMaxPackMegabytes;
}

StartupPackOutcome show_startup_and_offline_pack(const StartupPackView& v) {
  StartupPackOutcome out;
  std::string_view hovered;
  // Without a site there is nothing to open at: the click is let go.
  if (ui_button("Save as startup view") && v.pane_site) out.save_start_view = true;
  startup_pack_hover("Open here (site + map position) on next launch", hovered);
  // The row follows the click in the same frame.
  const std::optional<std::string>& start = out.save_start_view ? v.pane_site : v.start_site;
  if (start) {
    startup_pack_weak(fmt::format("Starts at {}", *start));
    ImGui::SameLine();
    if (ImGui::SmallButton("Clear##start view")) out.clear_start_view = true;
    note_last_item("Clear");
  }
  ImGui::Separator();
  if (!v.packable) {
    startup_pack_weak("Offline pack: pick a raster or vector basemap");
    show_hover_tooltip(hovered);
    return out;
  }
  const std::string figures = startup_pack_figures(v);
  ImGui::PushTextWrapPos(0);
  ImGui::TextUnformatted(figures.c_str(), figures.c_str() + figures.size());
  ImGui::PopTextWrapPos();
  note_last_item(figures);
  out.include_vector = startup_pack_checkbox(
      "Include streets", v.include_vector,
      "Pack vector street tiles beside raster imagery, so road names still render offline", hovered);
  out.include_satellite = startup_pack_checkbox(
      "Include satellite", v.include_satellite,
      "Pack satellite imagery beside the vector streets, so terrain still renders offline", hovered);
  out.hires_dem = startup_pack_checkbox("High-detail terrain", v.hires_dem,
                                        "z12 terrain (~40 m/px) instead of z10 — sixteen times the tiles", hovered);
  const bool too_large = startup_pack_too_large(v);
  ImGui::BeginDisabled(too_large || v.running);
  if (ui_button("⬇ Download offline pack")) out.download = true;
  ImGui::EndDisabled();
  startup_pack_hover("Cache this view's basemap tiles to disk for offline use in the field", hovered);
  if (too_large) {
    const char* notice = "Too large (>2 GB) — zoom in or narrow the view";
    ImGui::TextColored(ImVec4(230 / 255.0f, 90 / 255.0f, 90 / 255.0f, 1), "%s", notice);
    note_last_item(notice);
  }
  if (v.total > 0) {
    startup_pack_weak(fmt::format("{} {} / {} tiles · {} failed", v.running ? "Downloading" : "Downloaded",
                                  v.received, v.total, v.failed));
    ImVec2 line_min = ImGui::GetItemRectMin(), line_max = ImGui::GetItemRectMax();
    if (v.running) {
      // Beside the count while it fits, else under it: never past the panel's edge.
      const ImGuiStyle& style = ImGui::GetStyle();
      const float button = ImGui::CalcTextSize("Cancel download").x + 2 * style.FramePadding.x;
      const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
      if (line_max.x + style.ItemSpacing.x + button <= right) ImGui::SameLine();
      if (ImGui::SmallButton("Cancel download##pack")) out.cancel = true;
      note_last_item("Cancel download");
      const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
      line_min = {std::min(line_min.x, a.x), std::min(line_min.y, a.y)};
      line_max = {std::max(line_max.x, b.x), std::max(line_max.y, b.y)};
    }
    // A tooltip of the rows above opens downwards from the pointer, right
    // over the progress: it goes where the line stays in sight.
    hover_text_clear_of(hovered, line_min, line_max);
    return out;
  }
  show_hover_tooltip(hovered);
  return out;
}

}  // namespace gustline
