#pragma once
// The "Placefile Manager" page's content: the placefile sources and plug-ins
// (enable, add, remove, refresh) with each one's layer state. It fetches and
// runs nothing itself and writes only the typed texts of its own state; what
// the user did comes back as edit records.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "app/ui/placefile_manager/placefile_manager_view.hpp"

namespace gustline {

inline constexpr const char* kPlacefileManagerTitle = "Placefile Manager";

inline constexpr std::string_view kPlacefileManagerIntro =
    "GRLevelX placefiles (lines, polygons, text, icons at lat/lon).";
inline constexpr std::string_view kPluginIntro =
    "A plugin is any command that prints a placefile on stdout \xE2\x80\x94 the app hands it the view in "
    "environment variables and draws what comes back.";
inline constexpr std::string_view kPluginWarning =
    "These run as you, with your privileges. Only add commands you would run yourself.";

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

// A plug-in's run interval (5..3600 s, typed values held to the range) and
// its load-state line; true when the interval changed.
bool show_plugin_refresh_field(std::uint32_t& refresh_secs, const std::optional<LoadState>& load);

// The page's body; call between Begin and End of the drawer's window. It
// writes only the typed texts of `buffers` (the input fields' own state).
PlacefileManagerOutcome draw_placefile_manager(const PlacefileManagerView& view,
                                               PlacefileManagerBuffers& buffers);


struct DrawerState;
struct PlacefileManagerState;
// The page in the side drawer while open (none: shut, or another page stands
// on it). Like every window it writes only its own state (typed texts, open
// flag), never the rest of the record.
std::optional<PlacefileManagerOutcome> draw_placefile_manager_window(const PlacefileManagerView& view,
                                                                     PlacefileManagerState& state,
                                                                     DrawerState& drawer);

}  // namespace gustline
