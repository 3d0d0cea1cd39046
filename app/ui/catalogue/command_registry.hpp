#pragma once
// The command catalogue: one entry per moment, gridded field, contour field,
// overlay, plain command, workspace, tool, window and layout, with whether it
// is on and the label of the key bound to its action.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// An overlay switch as the catalogue and the panel show it: its row's title,
// the hover's text, its category and whether it is featured (featured rows
// lead their category). `place` pins the row at that place among its
// category's overlay rows, where the users' order is not the layer list's.
struct OverlayRowDescription {
  std::string_view title, description, category;
  OverlayKind overlay;
  bool featured = false;
  std::optional<std::uint8_t> place{};
};
// Every overlay switch's description, in the catalogue's order.
std::span<const OverlayRowDescription> overlay_row_descriptions();

// The panel's overlay rows as positions in `described`: only the switches
// `walk` names (the layer list's order), by category in the catalogue's
// order of categories (others after, in walk order); in each the pinned rows
// at their places and the others in walk order in the places left. A place
// past the category's rows, or taken by a row before, counts as none. A
// row added unpinned moves the unpinned rows after it down, the last past
// a pin below: one meant for the category's end is pinned there.
std::vector<std::size_t> overlay_panel_rows(std::span<const OverlayKind> walk,
                                            std::span<const OverlayRowDescription> described);

// The name the toolkit gives a logical key ("Num1" is "1", "ArrowUp" is "Up").
std::string_view logical_key_display_name(LogicalKey key);

}  // namespace gustline
