#pragma once
// The map's basemap popup: the picker's cards in a 460 wide column under
// the button column's "Background map". It reports the card clicked and the
// previews it painted without a tile; the apply step carries them out.

#include "app/ui/basemap_popup/basemap_popup_view.hpp"

namespace gustline {

inline constexpr const char* kBasemapPopupId = "##basemap popup";

BasemapPickerOutcome draw_basemap_popup(const BasemapPopupView& view);

}  // namespace gustline
