/*
 * Builds what the place windows draw from the settings, the selection and the address search,
 * changing none of them. Markers, zones and icons are borrowed by pointer, so the view is good
 * only while those lists stay unchanged; the address texts are copied.
 */
#include "app/ui/place_windows/place_windows_view.hpp"

#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

PlaceWindowsView place_windows_view(const AppMapState& app, const AppSettings& settings, const AppUi& ui) {
  PlaceWindowsView view;
  const auto& markers = settings.settings.markers;
  const auto& zones = settings.settings.alert_polygons;
  const PlaceWindowsState& state = ui.ui->place_windows;
  // An index past the end is left out, so the popover is not drawn even before the apply step
  // clears the selection.
  if (state.selected_marker && *state.selected_marker < markers.size()) view.marker = state.selected_marker;
  if (state.selected_zone && *state.selected_zone < zones.size()) view.zone = state.selected_zone;
  view.markers = &markers;
  view.zones = &zones;
  const auto& search = ui.place_search;
  view.address = {search.marker_address, search.marker_search_busy, search.marker_status};
  view.icons = &app.marker_icon_textures;
  return view;
}

std::optional<ZoneNameCardView> zone_name_card_view(const PlaceWindowsState& state) {
  if (!state.pending_zone) return std::nullopt;
  return ZoneNameCardView{state.pending_zone->vertices.size(), state.pending_zone->name};
}

}  // namespace gustline
