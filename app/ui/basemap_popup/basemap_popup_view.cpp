#include "app/ui/basemap_popup/basemap_popup_view.hpp"

#include <algorithm>

namespace gustline {

BasemapPopupView basemap_popup_view(BasemapKind current, const Settings& settings, const BasemapPopupViewport& viewport,
                                    const BasemapThumbnailLookup& thumbnails) {
  BasemapPopupView v;
  v.right = viewport.x + viewport.width - 80;
  v.top = viewport.y + 44;
  v.cards_height = std::max(viewport.height - 44 - 120, 200.0f);
  v.picker = basemap_picker_view(current, settings, thumbnails);
  return v;
}

}  // namespace gustline
