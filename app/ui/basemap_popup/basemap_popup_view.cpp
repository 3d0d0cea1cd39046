/*
 * Works out where the popup stands and how tall its cards are, from the viewport and its zoom.
 */
#include "app/ui/basemap_popup/basemap_popup_view.hpp"

#include <algorithm>

#include "app/ui/widgets/drawer_strip_edge.hpp"

namespace gustline {

BasemapPopupView basemap_popup_view(BasemapKind current, const Settings& settings, const BasemapPopupViewport& viewport,
                                    const BasemapThumbnailLookup& thumbnails) {
  BasemapPopupView v;
  // Beside the button column, clear of it.
  const float z = viewport.zoom;
  v.right = viewport.x + viewport.width - kDrawerStripRightInset - (kDrawerStripButton + 8) * z;
  v.top = viewport.y + 44 * z;
  // At zoom 1 a viewport 900 high gives 736; one 300 high would give 136, so the 200 floor holds.
  v.cards_height = std::max(viewport.height - (44 + 120) * z, 200.0f * z);
  v.picker = basemap_picker_view(current, settings, thumbnails);
  return v;
}

}  // namespace gustline
