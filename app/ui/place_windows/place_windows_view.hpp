#pragma once
// What the place windows show, from their state and the settings: the popovers of the marker
// and the watch zone last clicked, the "Location Markers" list, and the card
// that names a watch zone just drawn on the map (while one waits for its name).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/records.hpp"
#include "app/state/marker_icon_textures.hpp"
#include "app/ui/place_windows/marker_window.hpp"
#include "app/ui/place_windows/place_windows_state.hpp"

namespace gustline {

struct AppMapState;
struct AppSettings;
struct AppUi;

inline constexpr const char* kZoneNameTitle = "Name this watch zone";
inline constexpr const char* kMarkerTitle = "Marker";
inline constexpr const char* kZonePopoverTitle = "Watch zone";
inline constexpr const char* kMarkersTitle = "Location Markers";
inline constexpr float kMarkersWidth = 520;

// The popovers and the list over the record's markers and zones, which stay
// put while the windows draw (only the apply after them changes them).
struct PlaceWindowsView {
  std::optional<std::size_t> marker;  // the clicked marker's popover, an index that fits
  std::optional<std::size_t> zone;    // the clicked zone's popover, an index that fits
  const std::vector<Marker>* markers = nullptr;
  const std::vector<AlertPolygon>* zones = nullptr;
  MarkerAddressView address;  // the list's "Add by address" row
  const MarkerIconTextures* icons = nullptr;
};
PlaceWindowsView place_windows_view(const AppMapState& map, const AppSettings& settings, const AppUi& ui);

struct ZoneNameCardView {
  std::size_t corners = 0;
  std::string name;  // as typed so far
  bool operator==(const ZoneNameCardView&) const = default;
};
// None while no drawn zone waits for its name.
std::optional<ZoneNameCardView> zone_name_card_view(const PlaceWindowsState& state);

}  // namespace gustline
