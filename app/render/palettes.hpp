#pragma once
// The colour table of each radar moment, chosen in the settings: a built-in
// preset, a palette file, or the moment's built-in default.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/render/colormap.hpp"
#include "dezova/radar/moment.hpp"

namespace gustline {
struct Settings;
}

namespace gustline {

using dezova::kMomentCount;

// Palette files larger than this are refused rather than read.
inline constexpr std::uintmax_t kMaxPaletteFileBytes = 1 << 20;

struct MomentPaletteSource {
  std::string reference;   // "inline:" + text, or the reference as stored
  bool is_inline = false;  // true in the first case

  bool operator==(const MomentPaletteSource&) const = default;
};

// One load of the tables, never changed after it: the record holds the latest
// load and whatever was built from the tables keeps the load it used, so a
// new load is seen by its identity.
struct MomentColorTables {
  std::array<ColorTable, kMomentCount> tables;
  std::array<std::optional<std::string>, kMomentCount> errors;
};

// The palette choices of the settings: `palettes` maps moment names to
// references, `web_files` holds file texts by name.
using PaletteMap = std::map<std::string, std::string>;
std::array<std::optional<MomentPaletteSource>, kMomentCount> resolve_moment_palettes(
    const PaletteMap& palettes, const PaletteMap& web_files);
// The same over the settings record's `palettes` and `web_files`.
std::array<std::optional<MomentPaletteSource>, kMomentCount> resolve_moment_palettes(const Settings& s);

// A new set of every table and error; a failed choice falls back to the moment's default.
std::shared_ptr<const MomentColorTables> load_configured_color_tables(
    const std::array<std::optional<MomentPaletteSource>, kMomentCount>& sources);

// The names of the presets selectable with "builtin:".
inline constexpr std::string_view kViridisPresetName = "Colorblind-safe (viridis)";
inline constexpr std::string_view kBlueOrangePresetName = "Colorblind-safe (blue/orange)";

// A palette file's text: a regular file under the size cap, valid UTF-8.
base::Result<std::string> read_palette_file(const std::filesystem::path& path);

}  // namespace gustline
