/*
 * Loads the icon files that markers name and uploads each as a texture, remembering the outcome by
 * icon name. marker_icons_phase checks for untried names and hands over to
 * load_marker_icon_textures, which reads, decodes and uploads through a callback;
 * gl_marker_texture_upload builds the OpenGL one.
 */
#include "app/frame/marker_icons.hpp"

#include <fmt/format.h>

#include "app/frame/picked_files.hpp"
#include "app/platform/folders.hpp"
#include "app/render/gl.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "base/log.hpp"

namespace gustline {

// The name is checked before it is joined to the folder, so it can't lead to another directory.
// File size and decoded pixels have separate limits, as a small file can decode to a large image.
base::Result<RgbaImage> read_marker_icon(const std::filesystem::path& folder, const std::string& name) {
  if (!is_plain_file_name(name)) return base::fail(fmt::format("'{}' is not a plain file name", name));
  auto bytes = read_picked_file(folder / name, kMarkerIconMaxBytes);
  if (!bytes) return base::fail(bytes.error());
  return decode_image(*bytes, kMarkerIconMaxPixels);
}

void load_marker_icon_textures(MarkerIconTextures& textures, const std::vector<Marker>& markers,
                               const std::optional<std::filesystem::path>& folder,
                               const MarkerTextureUpload& upload) {
  if (!folder) return;
  for (const auto& m : markers) {
    if (!m.icon || textures.contains(*m.icon)) continue;
    // Starts as failed; only a decoded image with a non-zero handle changes that.
    MarkerIconTexture result = MarkerIconFailed{};
    if (auto image = read_marker_icon(*folder, *m.icon)) {
      if (const auto handle = upload(fmt::format("marker-{}", *m.icon), *image))
        result = MarkerIconLoaded{handle};
    }
    if (std::holds_alternative<MarkerIconFailed>(result))
      base::log_warn("gustline::app", "marker icon load failed: {}", *m.icon);
    // Failures are stored too, so a bad icon is tried and logged once, not on each pass, and
    // markers sharing an icon load it once.
    textures.insert_or_assign(*m.icon, result);
  }
}

void marker_icons_phase(AppMapState& app, const AppSettings& settings) {
  if (!app.marker_texture_upload) return;
  bool untried = false;
  for (const auto& m : settings.settings.markers)
    untried |= m.icon && !app.marker_icon_textures.contains(*m.icon);
  // The folder is resolved only when there is something to load.
  if (!untried) return;
  load_marker_icon_textures(app.marker_icon_textures, settings.settings.markers, marker_icon_folder(),
                            app.marker_texture_upload);
}

// The returned function keeps a reference to handles, so the vector must outlive it.
MarkerTextureUpload gl_marker_texture_upload(std::vector<gl::Handle>& handles) {
  return [&handles](const std::string& name, const RgbaImage& image) -> std::uintptr_t {
    if (image.width == 0 || image.height == 0 || image.width > gl::max_texture_edge() ||
        image.height > gl::max_texture_edge())
      return 0;
    auto texture = gl::make_texture_2d(GL_RGBA8, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE,
                                       image.pixels.data());
    if (texture.id() == 0) return 0;
    glBindTexture(GL_TEXTURE_2D, texture.id());
    // GL's default minifying filter needs mipmaps; linear needs only the base level.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The name shows in GL debuggers where the context can label objects.
    if (epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug"))
      glObjectLabel(GL_TEXTURE, texture.id(), static_cast<GLsizei>(name.size()), name.data());
    // Read before the move, which hands the texture to handles; the returned id is valid only
    // while that entry lives.
    const auto id = static_cast<std::uintptr_t>(texture.id());
    handles.push_back(std::move(texture));
    return id;
  };
}

}  // namespace gustline
