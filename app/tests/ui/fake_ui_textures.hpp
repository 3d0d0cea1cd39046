#pragma once
// A picture uploader for records without a GL context: the texture keeps
// its name and size and has no handle.

#include <memory>
#include <string>

#include "app/render/ui_texture.hpp"

namespace gustline {

inline SharedUiTexture fake_ui_texture_upload(std::string name, const RgbaImage& image) {
  auto t = std::make_shared<UiTexture>();
  t->name = std::move(name);
  t->width = image.width;
  t->height = image.height;
  return t;
}

}  // namespace gustline
