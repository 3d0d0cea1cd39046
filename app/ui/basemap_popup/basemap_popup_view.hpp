#pragma once
// What the map's basemap popup shows: the picker's cards for the active
// pane's background, and where the popup stands (beside the button column,
// 80 in from the viewport's right edge and 44 down, its cards as tall as
// leaves 120 points below them, at least 200).

#include <vector>

#include "app/settings/settings.hpp"
#include "app/tiles/basemap.hpp"
#include "app/ui/widgets/basemap_picker.hpp"

namespace gustline {

struct BasemapPopupView {
  float right = 0, top = 0;  // the popup's top-right corner
  float cards_height = 200;
  std::vector<BasemapPickerSection> picker;
};

struct BasemapPopupViewport {
  float x = 0, y = 0, width = 0, height = 0;
  float zoom = 1;  // the interface's scale, which the button column follows
};
BasemapPopupView basemap_popup_view(BasemapKind current, const Settings& settings, const BasemapPopupViewport& viewport,
                                    const BasemapThumbnailLookup& thumbnails = {});

}  // namespace gustline
