#pragma once
// The "Placefile Manager" drawer's body: the placefile sources and plug-ins of
// the settings (enable, add, remove, refresh), each shown with the state of
// the layer the application keeps for it. It fetches and runs nothing itself.
// It follows the window contract (DESIGN-NOTES, "The window contract"): its
// state is PlacefileManagerState in UiState, placefile_manager_view is its
// view model, draw_placefile_manager lays the view out and returns what the
// user did as edit records, and apply_placefile_manager_outcome is the one
// step that changes the application. The rules are plain functions over the
// records, tested directly.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/settings/settings.hpp"
#include "dezova/features/placefile.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/notices/notices_body.hpp"

namespace gustline {

// One placefile layer of the application, as the drawer sees it each frame.
struct PlacefileLayerStatus {
  std::string source;  // a placefile's URL, or "plugin:" and a plug-in's name
  std::string title;
  std::optional<std::string> error;
  std::uint64_t item_count = 0;
  bool loaded = false;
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

// The next icon sheet of one loaded layer's table, from `cursor` on, whose
// URL `requested` does not hold; the cursor stays after it. None at the
// table's end. The set is not changed: the caller adds what it asks for.
template <class Requested>
std::optional<std::string> next_pending_icon_file(const Requested& requested,
                                                  std::map<std::uint32_t, dezova::IconFile>::const_iterator& cursor,
                                                  std::map<std::uint32_t, dezova::IconFile>::const_iterator end) {
  while (cursor != end) {
    std::string url = cursor->second.file_name;
    ++cursor;
    if (!requested.contains(url)) return url;
  }
  return std::nullopt;
}

// What the body shows, row by row, and whether the add buttons are enabled.
struct PlacefileRowView {
  std::string title;  // placefile_row_title
  std::string url;
  std::string status;  // layer_status_text; empty without a layer
  bool failed = false;
  bool enabled = false;
};
struct PluginRowView {
  std::string name;
  std::string command_line;  // plugin_command_line
  std::string status;
  std::optional<std::string> error;  // shown under the row
  bool enabled = false;
  std::uint32_t refresh_secs = 60;
  std::optional<LoadState> load;  // none until the layer has a status
};
struct PlacefileManagerView {
  std::vector<PlacefileRowView> placefiles;
  std::vector<PluginRowView> plugins;
  bool can_add_placefile = false;
  bool can_add_plugin = false;
};

// The layer's state for its load-state line: none without a status.
std::optional<LoadState> layer_load_state(const PlacefileLayerStatus* status);
// A plug-in's run interval (5..3600 s, typed values held to the range) and
// its load-state line; true when the interval changed.
bool show_plugin_refresh_field(std::uint32_t& refresh_secs, const std::optional<LoadState>& load);

PlacefileManagerView placefile_manager_view(const Settings& settings,
                                            std::span<const PlacefileLayerStatus> statuses,
                                            const PlacefileManagerBuffers& buffers);

// What the user did, one record per edit, with the row index it was drawn at.
namespace placefile_edit {
struct SetPlacefileEnabled {
  std::size_t index;
  bool enabled;
  bool operator==(const SetPlacefileEnabled&) const = default;
};
struct RemovePlacefile {
  std::size_t index;
  bool operator==(const RemovePlacefile&) const = default;
};
struct AddPlacefile {
  std::string url;  // as typed
  bool operator==(const AddPlacefile&) const = default;
};
struct SetPluginEnabled {
  std::size_t index;
  bool enabled;
  bool operator==(const SetPluginEnabled&) const = default;
};
struct SetPluginRefresh {
  std::size_t index;
  std::uint32_t refresh_secs;
  bool operator==(const SetPluginRefresh&) const = default;
};
struct RemovePlugin {
  std::size_t index;
  bool operator==(const RemovePlugin&) const = default;
};
struct AddPlugin {
  std::string name, command;  // as typed
  bool operator==(const AddPlugin&) const = default;
};
}  // namespace placefile_edit
using PlacefileManagerEdit =
    std::variant<placefile_edit::SetPlacefileEnabled, placefile_edit::RemovePlacefile,
                 placefile_edit::AddPlacefile, placefile_edit::SetPluginEnabled,
                 placefile_edit::SetPluginRefresh, placefile_edit::RemovePlugin, placefile_edit::AddPlugin>;
// The edits of one frame, in the order they are applied.
struct PlacefileManagerOutcome {
  std::vector<PlacefileManagerEdit> edits;
};

// The drawer's body; call between Begin and End of the drawer's window. It
// writes only the typed texts of `buffers` (the input fields' own state).
PlacefileManagerOutcome draw_placefile_manager(const PlacefileManagerView& view,
                                               PlacefileManagerBuffers& buffers);

// Applies the edits in order: row edits whose index is out of range and adds
// the rules refuse change nothing; an accepted add empties its typed texts.
void apply_placefile_manager_outcome(Settings& settings, PlacefileManagerBuffers& buffers,
                                     const PlacefileManagerOutcome& outcome);

// The same over the application record, as the frame calls them: the layers
// are the feed stores' placefile layers (a plug-in's keyed by its name), the
// buffers those of UiState. Only a layer that has been asked for or has
// answered has a status.
struct App;
struct PlacefileLayer;
std::vector<PlacefileLayerStatus> placefile_layer_statuses(const Settings& settings,
                                                           const std::vector<PlacefileLayer>& layers);
// The layer's state for its load-state line: none without a status.
std::optional<LoadState> layer_load_state(const PlacefileLayerStatus* status);
// A plug-in's run interval (5..3600 s, typed values held to the range) and
// its load-state line; true when the interval changed.
bool show_plugin_refresh_field(std::uint32_t& refresh_secs, const std::optional<LoadState>& load);

PlacefileManagerView placefile_manager_view(const App& app);
void apply_placefile_manager_outcome(App& app, const PlacefileManagerOutcome& outcome);

}  // namespace gustline
