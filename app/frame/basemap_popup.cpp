/*
 * Turns the fetched basemap previews into GL textures and lets the pickers find them by kind. The
 * upload makes GL calls, so it needs the context current on its thread; the lookup only reads what
 * the upload left in the tile store.
 */
#include "app/frame/basemap_popup.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include <imgui.h>

#include "app/render/gl.hpp"
#include "app/render/map_renderer.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/tiles/tile_store.hpp"
#include "app/ui/basemap_popup/basemap_popup_body.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

void take_basemap_thumbnails(AppServices& app) {
  if (!app.tile_store) return;
  apply_basemap_thumbnails(*app.tile_store, [](BasemapKind, RgbaImage&& image) -> std::shared_ptr<const TileTexture> {
    // The upload reads four bytes a pixel, so a 256 by 256 image needs 262144; a shorter buffer
    // would be read past its end.
    if (image.width == 0 || image.height == 0 || image.pixels.size() < std::size_t(image.width) * image.height * 4)
      return nullptr;
    auto texture = std::make_shared<TileTexture>();
    texture->tex =
        gl::make_texture_2d(GL_RGBA8, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    // Drawn shrunk on the cards: filtered, not sampled.
    glBindTexture(GL_TEXTURE_2D, texture->tex.id());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
  });
}

BasemapThumbnailLookup basemap_thumbnail_lookup(const AppServices& app) {
  if (!app.tile_store) return {};
  // The lookup keeps a bare pointer to the store and must not outlive it.
  return [store = app.tile_store.get()](BasemapKind kind) -> void* {
    const auto at = store->thumbnails.find(kind);
    if (at == store->thumbnails.end()) return nullptr;
    // An entry without a texture gives null, like a missing one.
    const auto* texture = std::get_if<std::shared_ptr<const TileTexture>>(&at->second);
    if (!texture || !*texture) return nullptr;
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>((*texture)->tex.id()));
  };
}

}  // namespace gustline
