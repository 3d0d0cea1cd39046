#pragma once
// What the Placefile Manager shows: the placefile sources and plug-ins of the
// settings, each with the state of the layer the application keeps for it,
// and whether the typed add rows may be added. Plain functions over the
// records, tested without a window.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/settings.hpp"
#include "app/ui/widgets/load_line.hpp"
#include "app/ui/placefile_manager/placefile_manager_state.hpp"

namespace gustline {

struct AppFeeds;
struct AppSettings;
struct AppUi;
struct PlacefileLayer;

// One placefile layer of the application, as the manager sees it each frame.
struct PlacefileLayerStatus {
  std::string source;  // a placefile's URL, or "plugin:" and a plug-in's name
  std::string title;
  std::optional<std::string> error;
  std::uint64_t item_count = 0;
  bool loaded = false;
};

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

// Both trimmed texts are non-empty and no plug-in has the trimmed name.
bool can_add_plugin(std::string_view name, std::string_view command,
                    const std::vector<PluginConfig>& plugins);

// The layer's state for its load-state line: none without a status.
std::optional<LoadState> layer_load_state(const PlacefileLayerStatus* status);

// What the body shows, row by row, and whether the add buttons are enabled.
struct PlacefileRowView {
  std::string title;  // placefile_row_title
  std::string url;
  std::string status;  // layer_status_text; empty without a layer
  bool failed = false;
  bool enabled = false;
  std::string reason;  // the failure's own words, under "failed"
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

PlacefileManagerView placefile_manager_view(const Settings& settings,
                                            std::span<const PlacefileLayerStatus> statuses,
                                            const PlacefileManagerBuffers& buffers);

// The feed stores' placefile layers as statuses (a plug-in's keyed by its
// name): only a layer that has been asked for or has answered has one.
std::vector<PlacefileLayerStatus> placefile_layer_statuses(const Settings& settings,
                                                           const std::vector<PlacefileLayer>& layers);
// The view of the whole record: its settings, its layers, the typed texts of UiState.
PlacefileManagerView placefile_manager_view(const AppSettings& settings, const AppFeeds& feeds,
                                            const AppUi& ui);

}  // namespace gustline
