#pragma once
// The one writer of the record for the basemap pickers (the map's popup and
// the panel's Map section): the card chosen on the active pane and in the
// settings, and the previews the cards painted without a tile asked of the
// tile store.

#include <span>

#include "app/state/app_parts.hpp"
#include "app/tiles/basemap.hpp"

namespace gustline {

// The active pane shows `kind`, and it becomes the saved basemap.
void choose_active_basemap(AppMapState& map, AppSettings& settings, BasemapKind kind);
// The tile store fetches these previews (at most four at a time).
void request_basemap_previews(AppServices& services, std::span<const BasemapKind> kinds);

}  // namespace gustline
