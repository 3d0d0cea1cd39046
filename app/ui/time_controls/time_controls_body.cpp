/*
 * Lays out the scrubber window at the bottom centre with the GOES bar above it, and gathers what
 * the user did in both into one outcome. The scrubber comes first because its top edge, known only
 * once it is drawn, places the bar.
 */
#include "app/ui/time_controls/time_controls_body.hpp"

#include <cfloat>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

constexpr float kScrubberBottomGap = 8;

}  // namespace

TimeControlsOutcome time_controls_body(const TimeControlsView& view) {
  TimeControlsOutcome out;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // Where the bar stands when no scrubber is drawn: on a display 1080 high its bottom edge is then
  // at 1072 - 4 = 1068.
  float scrubber_top = display.y - kScrubberBottomGap;
  if (view.scrubber) {
    const ScrubberHandOff& h = *view.scrubber;
    ImGui::SetNextWindowPos({display.x / 2, display.y - kScrubberBottomGap}, ImGuiCond_Always, {0.5f, 1.0f});
    // Equal least and greatest widths fix the width, while the height follows the content.
    ImGui::SetNextWindowSizeConstraints({h.width, 0}, {h.width, FLT_MAX});
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                        ImGuiWindowFlags_NoNav;
    if (ImGui::Begin(kScrubberWindow, nullptr, kFlags)) {
      note_window(kScrubberWindow);
      // Floating over the map, which is drawn later in the frame.
      ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
      ScrubberOutcome o = show_timeline_scrubber(h.controls, h.strip);
      const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
      // Opened in the same window that begins the popup below, as the toolkit ties a popup's id to
      // the window it is named in.
      if (o.open_settings) ImGui::OpenPopup("timeline settings");
      // The settings stand on the scrubber's left end, above it.
      ImGui::SetNextWindowPos({at.x, at.y - 4}, ImGuiCond_Appearing, {0.0f, 1.0f});
      if (ImGui::BeginPopup("timeline settings")) {
        note_window("timeline settings");
        if (view.loop_settings) out.loop_settings = show_loop_settings(*view.loop_settings);
        ImGui::Separator();
        out.capture = draw_capture_rows({view.loop_export});
        // A capture shows the map, not this menu.
        if (out.capture != CaptureRowsAction::None) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
      }
      scrubber_top = at.y;
      // The whole area blocks the map's pointer, its buttons as well as the strip.
      o.strip = ScrubberRect{at.x, at.y, at.x + size.x, at.y + size.y};
      out.scrubber = o;
    }
    // Called whatever Begin returned; the toolkit requires the pair.
    ImGui::End();
  }

  if (view.goes) {
    // Handed back with the click, so the apply step has the view the button was drawn from.
    out.goes_view = view.goes;
    ImGui::SetNextWindowPos({display.x / 2, scrubber_top - 4}, ImGuiCond_Always, {0.5f, 1.0f});
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing;
    if (ImGui::Begin(kGoesBarWindow, nullptr, kFlags)) {
      note_window(kGoesBarWindow);
      ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
      out.goes = goes_time_bar(*view.goes);
    }
    ImGui::End();
  }
  return out;
}

}  // namespace gustline
