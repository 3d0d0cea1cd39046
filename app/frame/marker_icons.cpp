#include "app/frame/marker_icons.hpp"

#include <fmt/format.h>

#include "app/frame/picked_files.hpp"
#include "base/log.hpp"

namespace gustline {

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
    MarkerIconTexture result = MarkerIconFailed{};
    if (auto image = read_marker_icon(*folder, *m.icon)) {
      if (const auto handle = upload(fmt::format("marker-{}", *m.icon), *image))
        result = MarkerIconLoaded{handle};
    }
    if (std::holds_alternative<MarkerIconFailed>(result))
      base::log_warn("gustline::app", "marker icon load failed: {}", *m.icon);
    textures.insert_or_assign(*m.icon, result);
  }
}

}  // namespace gustline
