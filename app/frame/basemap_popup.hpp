#pragma once
// The frame's side of the basemap picker: the preview tiles the tile store
// fetched, uploaded as textures and handed to the picker; the previews the
// picker painted without a tile asked of the store (at most four at a time);
// and the map's own basemap popup under the "Background map" button.

#include <span>

#include "app/state/app.hpp"
#include "app/tiles/basemap.hpp"
#include "app/ui/panel/basemap_picker.hpp"

namespace gustline {

// Every preview that arrived, as a texture (a failed one stays failed).
void take_basemap_thumbnails(App& app);
// The texture of a kind's preview once it is there.
BasemapThumbnailLookup basemap_thumbnail_lookup(const App& app);
void request_basemap_previews(App& app, std::span<const BasemapKind> kinds);

// The active pane shows `kind`, and it becomes the saved basemap.
void choose_active_basemap(App& app, BasemapKind kind);

// While the button column's "Background map" is on (not in streamer mode):
// the picker over the map for the active pane; a card clicked is applied and
// closes it.
void basemap_popup_phase(App& app);

}  // namespace gustline
