/*
 * Draws the popovers, the markers list and the zone naming card, and gathers their answers without
 * touching the markers or zones. An outcome names the marker or zone it was drawn for, so that the
 * later apply step works on the same one.
 */
#include "app/ui/place_windows/place_windows_body.hpp"

#include <imgui.h>

#include "app/ui/widgets/drawer_page.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

PlaceWindowsOutcome draw_place_windows_body(UiState& ui, const PlaceWindowsView& view) {
  PlaceWindowsOutcome out;
  // Indexing without a check relies on the view, which sets an index only when it fits its list.
  if (view.marker) {
    const Marker& marker = (*view.markers)[*view.marker];
    out.marker = view.marker;
    // A page that returns nothing counts as an outcome with nothing pressed.
    out.marker_popover = show_popover_page(ui.popovers, "marker", kMarkerTitle, 260, 0, out.marker_open,
                                           [&] { return show_marker_popover_body(marker); })
                             .value_or(MarkerPopoverOutcome{});
  }
  if (view.zone) {
    const AlertPolygon& zone = (*view.zones)[*view.zone];
    out.zone = view.zone;
    out.zone_popover = show_popover_page(ui.popovers, "zone", kZonePopoverTitle, 240, 0, out.zone_open,
                                         [&] { return show_watch_zone_popover_body(zone); });
  }
  if (ui.place_windows->markers_open)
    out.list = show_drawer_page(ui.drawer, kMarkersTitle, ui.place_windows->markers_open, 0, kMarkersWidth, [&] {
      return show_location_markers(view.address, *view.markers, *view.icons);
    });
  return out;
}

std::optional<ZoneNameCardOutcome> show_zone_name_card_window(const ZoneNameCardView& view) {
  std::optional<ZoneNameCardOutcome> outcome;
  ImGui::SetNextWindowSize(ImVec2(260, 0), ImGuiCond_FirstUseEver);
  if (ImGui::Begin(kZoneNameTitle)) {
    note_window(kZoneNameTitle);
    outcome = show_zone_name_card(view.corners, view.name);
  }
  // ImGui wants End for every Begin, even when Begin returned false.
  ImGui::End();
  return outcome;
}

}  // namespace gustline
