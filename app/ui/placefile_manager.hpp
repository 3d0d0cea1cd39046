#pragma once
// The "Placefile Manager" drawer's body: the placefile sources and plug-ins of
// the settings, edited in place (enable, add, remove), each shown with the
// state of the layer the application keeps for it. It fetches and runs
// nothing itself. The rules are plain functions over the records (tested
// directly); draw_placefile_manager lays them out with ImGui.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/settings.hpp"

namespace gustline {

// One placefile layer of the application, as the drawer sees it each frame.
struct PlacefileLayerStatus {
  std::string source;  // a placefile's URL, or "plugin:" and a plug-in's name
  std::string title;
  std::optional<std::string> error;
  std::uint64_t item_count = 0;
  bool loaded = false;
};

// What is being typed in the two add rows; owned by the application state so
// a half-typed entry survives from frame to frame.
struct PlacefileManagerBuffers {
  std::string new_url;
  std::string new_plugin_name;
  std::string new_plugin_command;
};

inline constexpr std::string_view kPlacefileManagerIntro =
    "GRLevelX placefiles (lines, polygons, text, icons at lat/lon).";
inline constexpr std::string_view kPluginIntro =
    "A plugin is any command that prints a placefile on stdout \xE2\x80\x94 the app hands it the view in "
    "environment variables and draws what comes back.";
inline constexpr std::string_view kPluginWarning =
    "These run as you, with your privileges. Only add commands you would run yourself.";

// "plugin:" followed by the name.
std::string plugin_layer_key(std::string_view name);

// The first status whose source equals `key` byte for byte, or none.
const PlacefileLayerStatus* find_layer_status(std::span<const PlacefileLayerStatus> statuses,
                                              std::string_view key);

// "" without a status, "failed" with an error, "{n} items" once loaded, else "loading…".
std::string layer_status_text(const PlacefileLayerStatus* status);

// "(untitled)" when there is no status or its title is empty.
std::string placefile_row_title(const PlacefileLayerStatus* status);

// The command, one blank, then the arguments joined by blanks.
std::string plugin_command_line(const PluginConfig& plugin);

// The trimmed URL may be added: an http or https address no configured
// placefile has already.
bool can_add_placefile(std::string_view new_url, const std::vector<PlacefileConfig>& placefiles);
// Appends the trimmed URL (enabled, opacity 1) and empties the text, when allowed.
bool add_placefile(std::string& new_url, std::vector<PlacefileConfig>& placefiles);

// Both trimmed texts are non-empty and no plug-in has the trimmed name.
bool can_add_plugin(std::string_view name, std::string_view command,
                    const std::vector<PluginConfig>& plugins);
// The command text split at runs of blanks (no quoting): the first word is
// the program, the rest its arguments; refresh 60 s, enabled. Empties both texts.
bool add_plugin(std::string& name, std::string& command, std::vector<PluginConfig>& plugins);

// Removes the entry at the index, when there is one and it is in range.
template <class T>
void apply_remove_request(std::vector<T>& list, std::optional<std::size_t> index) {
  if (index && *index < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(*index));
}

// The drawer's body; call between Begin and End of the drawer's window.
void draw_placefile_manager(Settings& settings, std::span<const PlacefileLayerStatus> statuses,
                            PlacefileManagerBuffers& buffers);

}  // namespace gustline
