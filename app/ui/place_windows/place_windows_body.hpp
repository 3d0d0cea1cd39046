#pragma once
// The place windows: the "Marker" and "Watch zone" popovers at the click,
// the "Location Markers" drawer page, and the watch zone's naming card, a
// small window of its own (260 wide at first): the corners, the name field
// that takes the keys, Save and Cancel. They write only the list's open flag
// (and the drawer's and popovers' books).

#include <optional>

#include "app/ui/place_windows/place_windows_view.hpp"
#include "app/ui/place_windows/zone_name_card.hpp"

namespace gustline {

struct UiState;

struct PlaceWindowsOutcome {
  // The marker whose popover was drawn, what it asked, and whether it stays open.
  std::optional<std::size_t> marker;
  MarkerPopoverOutcome marker_popover;
  bool marker_open = true;
  std::optional<std::size_t> zone;
  std::optional<ZonePopoverOutcome> zone_popover;
  bool zone_open = true;
  std::optional<MarkerListOutcome> list;
};
// The popovers of the view's marker and zone, then the list while open.
PlaceWindowsOutcome draw_place_windows_body(UiState& ui, const PlaceWindowsView& view);

// No outcome while the card's window is folded away.
std::optional<ZoneNameCardOutcome> show_zone_name_card_window(const ZoneNameCardView& view);

}  // namespace gustline
