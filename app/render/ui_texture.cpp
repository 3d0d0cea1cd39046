/*
 * Turns RGBA pixels into linearly filtered textures and indexes them by name through weak
 * references. The index keeps no texture alive, so a caller has to hold the returned handle for a
 * later find to succeed.
 */
#include "app/render/ui_texture.hpp"

#include <epoxy/gl.h>

#include "app/render/gl.hpp"

namespace gustline {

SharedUiTexture upload_ui_texture(std::string name, const RgbaImage& image) {
  auto texture = std::make_shared<UiTexture>();
  texture->name = std::move(name);
  texture->width = image.width;
  texture->height = image.height;
  // An empty or short image still yields an object with its name and size, only without a GL
  // texture. The product is formed in size_t so large sizes do not wrap at 32 bits.
  if (image.width == 0 || image.height == 0 || image.pixels.size() < std::size_t(image.width) * image.height * 4)
    return texture;
  texture->handle =
      gl::make_texture_2d(GL_RGBA8, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
  glBindTexture(GL_TEXTURE_2D, texture->handle.id());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

SharedUiTexture UiTextures::load(std::string name, const RgbaImage& image) {
  SharedUiTexture texture = uploader_(name, image);
  // Dropping expired entries on each load keeps the map from growing with names nobody holds any
  // more.
  std::erase_if(by_name_, [](const auto& entry) { return entry.second.expired(); });
  by_name_[std::move(name)] = texture;
  return texture;
}

SharedUiTexture UiTextures::find(std::string_view name) const {
  const auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second.lock();
}

}  // namespace gustline
