#pragma once
// Marker icons as UI textures, loaded once per icon name and kept (a failed
// one is remembered and not tried again). The names come from the settings,
// which a synced copy or an imported bundle may have written: only a plain
// file name inside the icon folder, a regular file, and a capped size.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/image/image.hpp"
#include "app/settings/records.hpp"
#include "base/result.hpp"

namespace gustline {

inline constexpr std::uint64_t kMarkerIconMaxBytes = 4ull << 20;
inline constexpr std::uint64_t kMarkerIconMaxPixels = 1024ull * 1024ull;

struct MarkerIconFailed {
  friend bool operator==(const MarkerIconFailed&, const MarkerIconFailed&) = default;
};
struct MarkerIconLoaded {
  std::uintptr_t texture = 0;  // the UI's texture handle
  friend bool operator==(const MarkerIconLoaded&, const MarkerIconLoaded&) = default;
};
using MarkerIconTexture = std::variant<MarkerIconLoaded, MarkerIconFailed>;
using MarkerIconTextures = std::map<std::string, MarkerIconTexture, std::less<>>;

// The icon's pixels, from `folder / name`.
base::Result<RgbaImage> read_marker_icon(const std::filesystem::path& folder, const std::string& name);

// Makes a texture named "marker-<name>" from the pixels (linear filtering,
// clamped edges, no mipmaps); 0 when it could not.
using MarkerTextureUpload = std::function<std::uintptr_t(const std::string& name, const RgbaImage& image)>;

// Loads every marker icon not yet tried; nothing without a folder.
void load_marker_icon_textures(MarkerIconTextures& textures, const std::vector<Marker>& markers,
                               const std::optional<std::filesystem::path>& folder,
                               const MarkerTextureUpload& upload);

}  // namespace gustline
