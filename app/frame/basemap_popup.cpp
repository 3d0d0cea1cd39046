#include "app/frame/basemap_popup.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include <imgui.h>

#include "app/render/gl.hpp"
#include "app/render/map_renderer.hpp"
#include "app/tiles/tile_store.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

void take_basemap_thumbnails(App& app) {
  if (!app.tile_store) return;
  apply_basemap_thumbnails(*app.tile_store, [](BasemapKind, RgbaImage&& image) -> std::shared_ptr<const TileTexture> {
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

BasemapThumbnailLookup basemap_thumbnail_lookup(const App& app) {
  if (!app.tile_store) return {};
  return [store = app.tile_store.get()](BasemapKind kind) -> void* {
    const auto at = store->thumbnails.find(kind);
    if (at == store->thumbnails.end()) return nullptr;
    const auto* texture = std::get_if<std::shared_ptr<const TileTexture>>(&at->second);
    if (!texture || !*texture) return nullptr;
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>((*texture)->tex.id()));
  };
}

void request_basemap_previews(App& app, std::span<const BasemapKind> kinds) {
  if (app.tile_store && !kinds.empty()) request_basemap_thumbnails(*app.tile_store, kinds);
}

void choose_active_basemap(App& app, BasemapKind kind) {
  active_pane(app).basemap = kind;
  app.settings.basemap = std::string(basemap_key(kind));
}

void basemap_popup_phase(App& app) {
  if (!app.ui->basemap_open || app.ui->streamer_mode) return;
  take_basemap_thumbnails(app);
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // Beside the button column (70 in from the right edge, 44 down).
  ImGui::SetNextWindowPos({vp->Pos.x + vp->Size.x - 80, vp->Pos.y + 44}, ImGuiCond_Always, {1, 0});
  ImGui::SetNextWindowSizeConstraints({460, 0}, {FLT_MAX, FLT_MAX});
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                      ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                                      ImGuiWindowFlags_NoFocusOnAppearing;
  BasemapPickerOutcome picked;
  if (ImGui::Begin("##basemap popup", nullptr, kFlags)) {
    note_window("##basemap popup");
    const float height = std::max(vp->Size.y - 44 - 120, 200.0f);
    ImGui::BeginChild("basemap cards", {460, height}, false);
    picked = show_basemap_picker(basemap_picker_view(active_pane(app).basemap, app.settings,
                                                     basemap_thumbnail_lookup(app)));
    ImGui::EndChild();
  }
  ImGui::End();
  request_basemap_previews(app, picked.wanted_previews);
  if (picked.chosen) {
    choose_active_basemap(app, *picked.chosen);
    app.ui->basemap_open = false;
  }
}

}  // namespace gustline
