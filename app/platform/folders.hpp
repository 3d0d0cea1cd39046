#pragma once
// The per-user folders every file of the program lives under, and the short
// random identifiers of saved locations and alert rules.
//
// "config" is $XDG_CONFIG_HOME/gustline/config (else ~/.config/...), "data"
// $XDG_DATA_HOME/gustline (else ~/.local/share/gustline), "state" (the
// window's memory of its layout, the log file) $XDG_STATE_HOME/gustline
// (else ~/.local/state/gustline); every other kind is the cache folder
// $XDG_CACHE_HOME/gustline/cache (else ~/.cache/...).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gustline {

// The folder for a kind ("config", "data", "state", anything else: the
// cache), or nothing when the user's folders cannot be resolved. Creates
// nothing.
std::optional<std::filesystem::path> app_dir(std::string_view kind);

// Moves what older versions kept under the config place to the folders
// above, once: the data folder ($XDG_CONFIG_HOME/gustline/data) and the
// window's imgui.ini (in the config folder). Never loses a file: a name the
// new place holds already stays where it was, and a copy across file
// systems removes the old only once it is whole. What moved, for the log.
std::vector<std::string> move_old_user_files();

// The data folder's "colortables" (imported palettes; not created here) and
// "marker-icons" (created when missing, its parent not); nothing without a
// data folder.
std::optional<std::filesystem::path> colortables_dir();
std::optional<std::filesystem::path> marker_icon_folder();

// Eight lowercase hexadecimal digits from four bytes of the system's
// cryptographic random source.
std::string new_short_id();

}  // namespace gustline
