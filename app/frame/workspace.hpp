#pragma once
// Saved multi-pane layouts (the `workspaces` setting): a snapshot of the
// panes, the overlays and the chrome, and its application back onto the
// record; the pane count they and the catalogue set, and the field keys a
// snapshot stores.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/enums.hpp"
#include "app/settings/records.hpp"
#include "app/state/app_parts.hpp"

namespace gustline {

struct Pane;

// The pane list becomes n long (0 counts as 1, at most 4): new panes copy the
// active pane's site, view, basemap, tilt and day, and the time of its
// archived frame when it does not follow live; pane i shows moment i mod 7.
// Surplus panes go, the active index stays inside the list.
void set_pane_count(AppMapState& map, AppSettings& settings, std::uint64_t n);

// Field keys in the order a saved `fields_on` list has.
std::vector<std::string> grid_overlay_keys_on_pane(const Pane& pane);
std::vector<std::string> grid_overlay_keys_on_any_pane(const std::vector<Pane>& panes);

// The layout as it stands, named "Workspace <n + 1>" after the n saved.
Workspace snapshot_workspace(const AppUi& app, const AppMapState& map, const AppSettings& settings);

// Appends the snapshot, writes the settings and tells the user; a write that
// fails is an error toast, not "Saved".
void save_current_workspace(AppUi& app, AppMapState& map, AppSettings& settings, AppServices& services);

// The window a drawer title reopens; none for any other text.
std::optional<WindowKind> drawer_window_of_title(std::string_view title);

// Applies saved workspace `index` (none past the list). Returns whether it
// applied, and the drawer window the caller opens as a command.
struct WorkspaceApplied {
  std::optional<WindowKind> drawer;
};
std::optional<WorkspaceApplied> apply_workspace(AppUi& app, AppMapState& map, AppSettings& settings,
                                                std::uint64_t index);

}  // namespace gustline
