#include "app/ui/place_windows/place_windows_view.hpp"

#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"

namespace gustline {

PlaceWindowsView place_windows_view(const AppMapState& app, const AppSettings& settings, const AppUi& ui) {
  PlaceWindowsView view;
  const auto& markers = settings.settings.markers;
  const auto& zones = settings.settings.alert_polygons;
  if (app.selected_marker && *app.selected_marker < markers.size()) view.marker = app.selected_marker;
  if (app.selected_zone && *app.selected_zone < zones.size()) view.zone = app.selected_zone;
  view.markers = &markers;
  view.zones = &zones;
  const auto& search = ui.place_search;
  view.address = {search.marker_address, search.marker_search_busy, search.marker_status};
  view.icons = &app.marker_icon_textures;
  return view;
}

std::optional<ZoneNameCardView> zone_name_card_view(const AppMapState& app) {
  if (!app.pending_zone) return std::nullopt;
  return ZoneNameCardView{app.pending_zone->vertices.size(), app.pending_zone->name};
}

}  // namespace gustline
