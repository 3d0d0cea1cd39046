#pragma once
// The basemap picker: every background map as a card with a preview, in five
// titled groups ("Vector", "Streets", "Satellite", "Terrain", "Other").
// Raster maps show one real tile of the central United States once the tile
// store holds it; vector maps, and raster ones without their tile yet, show a
// small drawing in the style's colours. Maps that need a key the settings
// lack are locked. The picker reports the card clicked; the caller applies
// it, and asks the tile store for the previews of the cards that were drawn.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/settings/settings.hpp"
#include "app/tiles/basemap.hpp"

namespace gustline {

enum class BasemapPickerGroup : std::uint8_t { Vector, Streets, Satellite, Terrain, Other };
std::string_view basemap_picker_group_title(BasemapPickerGroup group);
BasemapPickerGroup basemap_picker_group_of(BasemapKind kind);
// The text under the card ("USGS", "Streets", "Imagery Topo", ...).
std::string_view basemap_card_label(BasemapKind kind);
// Every kind in the picker's order (the order within each group).
std::span<const BasemapKind> basemap_picker_order();
// The drawn-preview family: the vector styles, "none" and "auto".
bool basemap_has_drawn_preview(BasemapKind kind);

struct BasemapCardView {
  BasemapKind kind = BasemapKind::dark;
  std::string_view label;
  bool enabled = true;
  bool selected = false;
  std::string_view lock_text;  // the hover text of a locked card
  bool drawn_preview = true;   // no tile preview (or none yet)
  void* texture = nullptr;     // the preview tile, once there
  friend bool operator==(const BasemapCardView&, const BasemapCardView&) = default;
};
struct BasemapPickerSection {
  std::string_view title;
  std::vector<BasemapCardView> cards;
};

// A preview texture of a kind's tile (null: none, loading or failed).
using BasemapThumbnailLookup = std::function<void*(BasemapKind)>;

// The groups with members, in display order: "custom" only with a usable
// template; Mapbox and MapTiler cards locked without their key.
std::vector<BasemapPickerSection> basemap_picker_view(BasemapKind current, const Settings& settings,
                                                      const BasemapThumbnailLookup& thumbnail = {});

struct BasemapPickerOutcome {
  std::optional<BasemapKind> chosen;
  // Tile-preview cards painted this frame without a preview: the caller asks
  // the tile store for them (cards scrolled out of sight start no fetch).
  std::vector<BasemapKind> wanted_previews;
};
// The cards wrapped at the available width, 104 x 88 each. A card is
// recorded as "basemap <card label>".
BasemapPickerOutcome show_basemap_picker(const std::vector<BasemapPickerSection>& sections);

}  // namespace gustline
