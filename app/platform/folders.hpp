#pragma once
// The per-user folders every file of the program lives under, and the short
// random identifiers of saved locations and alert rules.
//
// "config" and "data" are siblings under the roaming place
// ($XDG_CONFIG_HOME, else ~/.config) in a `gustline` folder; every other kind
// is the cache folder under the local place ($XDG_CACHE_HOME, else ~/.cache).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace gustline {

// The folder for a kind ("config", "data", anything else: the cache), or
// nothing when the user's folders cannot be resolved. Creates nothing.
std::optional<std::filesystem::path> app_dir(std::string_view kind);

// The data folder's "colortables" (imported palettes; not created here) and
// "marker-icons" (created when missing, its parent not); nothing without a
// data folder.
std::optional<std::filesystem::path> colortables_dir();
std::optional<std::filesystem::path> marker_icon_folder();

// Eight lowercase hexadecimal digits from four bytes of the system's
// cryptographic random source.
std::string new_short_id();

}  // namespace gustline
