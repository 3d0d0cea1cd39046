/*
 * Draws the App menu from a view model and reports what was clicked, without changing any
 * application state itself. Switches come back as optional values and buttons as flags, so a
 * default AppMenuOutcome means that nothing happened this frame. Sections that depend on a state,
 * such as the GPS lines, the share fields and the radio row, follow the view passed in, so a click
 * alters them once the caller has applied it and built a new view.
 */
#include "app/ui/panel/app_menu.hpp"
#include "app/ui/ui_glyphs.hpp"

#include <cmath>

#include <fmt/core.h>
#include <imgui.h>

#include "app/ui/ui_record.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/ui_text.hpp"

namespace gustline {
namespace {

void app_menu_caption(const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

// Works on a local copy and returns a value just on a change, which lets the caller tell "switched
// off" (false) from "not touched" (empty).
std::optional<bool> app_menu_switch(const char* label, bool value, const char* hover = nullptr) {
  bool v = value;
  const bool changed = ui_checkbox(label, &v);
  if (hover) hover_text(hover);
  if (changed) return v;
  return std::nullopt;
}

}  // namespace

AppMenuOutcome draw_app_menu(const AppMenuView& v) {
  AppMenuOutcome out;
  app_menu_caption("View");
  out.basemap_on = app_menu_switch("Basemap", v.basemap_on);
  out.radar_on = app_menu_switch("Radar", v.radar_on);
  out.legend_on = app_menu_switch("Legend", v.legend_on);
  out.streamer = app_menu_switch("Streamer / OBS mode (F8)", v.streamer,
                                 "Hide all panels, leaving only the map — clean capture for streaming");
  out.tour = app_menu_switch("Auto-tour active warnings (F9)", v.tour,
                             "Cycle the camera through active warning polygons every ~12 s");

  ImGui::Separator();
  app_menu_caption("Chase");
  out.chase_mode = app_menu_switch("Chase mode (follow me)", v.chase_mode);
  if (v.chase_line) ui_wrapped_label(*v.chase_line);
  out.chase_log = app_menu_switch("Log the chase", v.chase_log,
                                  "Record a breadcrumb track of your GPS fixes, to draw on the map and save as GPX. "
                                  "In memory until you save it; nothing is uploaded.");
  // Without a track line the action buttons are not drawn either, and out.track stays None.
  if (v.track_line) {
    ui_wrapped_label(*v.track_line);
    out.track = draw_chase_track_actions(v.track_row);
  }
  if (!v.gps_connected) {
    if (ui_button("Connect GPS (gpsd)")) out.connect_gps = true;
    hover_text("Stream your live position from a local gpsd on :2947");
  } else {
    // The push and the pop test the same constant flag, which keeps ImGui's style stack balanced.
    if (v.gps_stale) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(235, 170, 60, 255));
    ui_wrapped_label(drawable_text(v.gps_line));
    if (v.gps_stale) ImGui::PopStyleColor();
    if (ui_button("Disconnect GPS")) out.disconnect_gps = true;
  }
  out.share_position = app_menu_switch("Share my position", v.share_position,
                                       "Broadcast your GPS fix to other Gustline instances, and show theirs");
  // Tests the view and not the switch drawn above, so the fields appear in the frame after the
  // caller has stored the new setting.
  if (v.share_position) {
    out.share_fields = draw_share_fields(v.share_fields);
    ui_wrapped_label(drawable_text(v.peers_line));
  }

  ImGui::Separator();
  app_menu_caption("Weather radio");
  // With no relays the radio row is not drawn and out.radio keeps its default.
  if (v.has_streams) {
    out.radio = draw_weather_radio_row(v.radio);
    if (v.radio_status) {
      if (v.radio_status_error) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(230, 149, 90, 255));
      ui_wrapped_label(drawable_text(*v.radio_status));
      if (v.radio_status_error) ImGui::PopStyleColor();
    }
  } else {
    // The panel is narrower than either line: both wrap at its edge.
    ui_wrapped_label("No relays yet — add one in Settings → Alerts.");
    ui_wrapped_label("NOAA broadcasts on VHF only; these are listener-run relays.");
  }

  ImGui::Separator();
  app_menu_caption("Capture");
  out.capture = draw_screenshot_rows();
  out.share_card = app_menu_switch("Caption shared images", v.share_card,
                                   "Stamp the site, product, valid time and source onto saved and copied images, so "
                                   "a screenshot still says what it is once it leaves here");
  // Both groups of capture rows share one result. None from the loop rows must not overwrite it,
  // or a screenshot click taken above would be lost.
  if (const auto loop = draw_loop_export_rows(v.capture); loop != CaptureRowsAction::None) out.capture = loop;
  if (ui_button("Clear measurement")) out.clear_measurement = true;

  ImGui::Separator();
  app_menu_caption("Settings");
  // The button just raises a flag; the caller carries out the export after the menu has been
  // drawn.
  if (ui_button("Export settings…")) out.export_settings = true;
  hover_text("Save settings + color tables to a portable bundle");
  if (ui_button("Import settings…")) out.import_settings = true;
  hover_text("Load a settings bundle from another machine");

  ImGui::Separator();
  ui_wrapped_label("Gustline — NEXRAD radar viewer");
  ui_wrapped_label("gustline.app/source");
  if (ui_button("Set up again…")) out.setup_again = true;
  if (ui_button("Take the tour…")) out.take_tour = true;
  if (ui_button("Exit")) out.exit = true;
  return out;
}

}  // namespace gustline
