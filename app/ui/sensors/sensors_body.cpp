/*
 * Draws the Sensors page from a view already worked out: its state picks the wait, the error or
 * the station, whose current values stand above the plots. The drawer page runs the body through a
 * lambda, and a local flag tells whether it was closed.
 */
#include "app/ui/sensors/sensors_body.hpp"

#include <imgui.h>

#include <algorithm>

#include "app/ui/widgets/drawer_page.hpp"
#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/ui_text.hpp"

namespace gustline {
namespace {

// GetColorU32 also applies the style's global alpha, so text in this colour fades with the rest.
ImU32 sensors_style_colour(ImGuiCol which) { return ImGui::GetColorU32(ImGui::GetStyleColorVec4(which)); }

}  // namespace

SensorsOutcome draw_sensors_page(DrawerState& drawer, const SensorsView& view) {
  // Starts true on each call, since the overlay switch and not this flag decides whether the page
  // is drawn.
  bool open = true;
  show_drawer_page(drawer, kSensorsTitle, open, 0, kSensorsWidth, [&] {
    show_sensors_body(view);
    return true;
  });
  return {.closed = !open};
}

void show_sensors_body(const SensorsView& v) {
  switch (v.state) {
    case SensorsView::State::Loading:
      ui_weak_label("Loading nearest station…");
      return;
    case SensorsView::State::Failed:
      ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(220, 120, 120, 255));
      ui_label("No nearby station");
      ImGui::PopStyleColor();
      ui_weak_label(v.error);
      return;
    case SensorsView::State::Station:
      break;
  }
  // The station's identifier and name in one row.
  ui_label(v.station_id);
  if (!v.name.empty()) {
    ImGui::SameLine();
    ui_weak_label(v.name);
  }
  if (v.no_observations) {
    ui_weak_label("(no observations)");
    return;
  }
  if (v.observed) ui_weak_label(*v.observed);
  ImGui::Separator();
  if (ImGui::BeginChild("sensors readings", {0, 0})) {
    ui_sized_text(v.temperature, 34, sensors_style_colour(ImGuiCol_Text));
    show_value_cards(v.cards);
    ImGui::Dummy({0, 6});
    for (const SensorsPlot& plot : v.plots) {
      ImGui::Dummy({0, 2});
      ui_weak_label(plot.caption);
      const float width = std::min(ImGui::GetContentRegionAvail().x, 300.0f);
      draw_sparkline(plot.series, IM_COL32(plot.colour[0], plot.colour[1], plot.colour[2], 255), width, 34);
    }
  }
  // ImGui wants EndChild even when BeginChild returns false, so it stands outside the if.
  ImGui::EndChild();
}

}  // namespace gustline
