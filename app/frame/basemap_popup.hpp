#pragma once
// The frame's side of the basemap pickers: the preview tiles the tile store
// fetched, uploaded as textures and handed to the pickers.

#include <optional>

#include "app/state/app_parts.hpp"
#include "app/tiles/basemap.hpp"
#include "app/ui/basemap_popup/basemap_popup_apply.hpp"
#include "app/ui/widgets/basemap_picker.hpp"

namespace gustline {

// Every preview that arrived, as a texture (a failed one stays failed).
void take_basemap_thumbnails(AppServices& services);
// The texture of a kind's preview once it is there.
BasemapThumbnailLookup basemap_thumbnail_lookup(const AppServices& services);

}  // namespace gustline
