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
#include "app/state/marker_icon_textures.hpp"
#include "base/result.hpp"

namespace gustline {

inline constexpr std::uint64_t kMarkerIconMaxBytes = 4ull << 20;
inline constexpr std::uint64_t kMarkerIconMaxPixels = 1024ull * 1024ull;

// The icon's pixels, from `folder / name`.
base::Result<RgbaImage> read_marker_icon(const std::filesystem::path& folder, const std::string& name);

// Loads every marker icon not yet tried; nothing without a folder.
void load_marker_icon_textures(MarkerIconTextures& textures, const std::vector<Marker>& markers,
                               const std::optional<std::filesystem::path>& folder,
                               const MarkerTextureUpload& upload);

struct AppMapState;
struct AppSettings;
// The frame's step, before anything draws markers: every icon not yet tried,
// from marker_icon_folder(), through the record's upload (none: no step).
void marker_icons_phase(AppMapState& map, const AppSettings& settings);

// The GL upload: an RGBA texture with linear filtering and clamped edges,
// one level; its name kept in `handles`. The shell's GL context must be current.
MarkerTextureUpload gl_marker_texture_upload(std::vector<gl::Handle>& handles);

}  // namespace gustline
