#pragma once
// The command catalogue: one entry per moment, gridded field, contour field,
// overlay, plain command, workspace, tool, window and layout, with whether it
// is on and the label of the key bound to its action.

#include <string>

#include "app/settings/records.hpp"
#include "app/state/command_entry.hpp"

namespace gustline {

struct AppMapState;
struct AppSettings;
struct AppUi;

// The list of this frame: the cached one when it was built at the record's
// `frame_count`, else a new build that replaces the cache. The active pane
// must exist.
CommandCatalogue build_command_registry(AppUi& ui, const AppMapState& map, const AppSettings& settings);

// "Ctrl+" (ctrl or command), "Alt+", "Shift+", then the key's name ("1", "Z",
// "F5", "PageUp", "Up", "Minus", "Questionmark"); mac_cmd alone adds nothing.
std::string shortcut_label(const KeyboardShortcut& shortcut);

// The catalogue's title of a gridded field's row ("Composite reflectivity"),
// which every list of layers shows; empty for a field the catalogue has no row of.
std::string_view catalogue_field_title(GridOverlayKind kind);

// The name the toolkit gives a logical key ("Num1" is "1", "ArrowUp" is "Up").
std::string_view logical_key_display_name(LogicalKey key);

}  // namespace gustline
