#pragma once
// Pictures the windows draw (a cross-section, a CAPPI slice, a station's
// camera still) as textures of the toolkit, by name. A window holds the
// shared handle of the picture it shows; loading a picture under a name that
// is taken replaces the entry, and the old texture lives on until its last
// holder lets it go, so a window never draws a texture that was deleted.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "app/image/image.hpp"
#include "app/render/gl_handle.hpp"

namespace gustline {

struct UiTexture {
  std::string name;
  gl::Handle handle;  // none in tests that load without a GL context
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // What the toolkit's image calls take.
  void* toolkit_id() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(handle.id())); }
};
using SharedUiTexture = std::shared_ptr<const UiTexture>;

// An RGBA picture (unmultiplied alpha) as a texture with linear filtering,
// clamped edges and no mipmaps. Needs the window's GL context.
SharedUiTexture upload_ui_texture(std::string name, const RgbaImage& image);

class UiTextures {
 public:
  using Uploader = std::function<SharedUiTexture(std::string, const RgbaImage&)>;
  UiTextures() = default;
  explicit UiTextures(Uploader uploader) : uploader_(std::move(uploader)) {}

  // The picture under `name`, replacing what the name held.
  SharedUiTexture load(std::string name, const RgbaImage& image);
  // The newest picture of that name while anyone holds it.
  SharedUiTexture find(std::string_view name) const;

 private:
  Uploader uploader_ = upload_ui_texture;
  std::map<std::string, std::weak_ptr<const UiTexture>, std::less<>> by_name_;
};

}  // namespace gustline
