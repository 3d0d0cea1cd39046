#pragma once
// Commands of the catalogue, key bindings, toolbar and menus carried out on
// the record during the frame, with the small steps they share.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/actions/action_host.hpp"
#include "app/settings/records.hpp"
#include "app/tiles/basemap.hpp"

namespace gustline {

struct App;

void run_palette_action(App& app, const PaletteAction& action, ActionHost& host);

// The active pane lists its day afresh and its site's failing fetches are
// due at once; one that follows live asks for its newest volume right after
// that listing, and only fetches one newer than it holds.
void reload_active_pane(App& app, ActionHost& host);
// Loops from the oldest frame whose volume is in memory (the first frame when
// none is); a pane without frames is left alone.
void seek_active_pane_to_cached_frame(App& app);

// Opens the 3D view and starts the texture build of the active pane's shown
// volume: once per volume and grid size, one build at a time, none for a
// volume without reflectivity.
inline constexpr std::uint64_t kVolume3dGridSize = 192;
void start_volume3d_build(App& app, ActionHost& host);

// Shows `text` once per installation: the key joins `hints_seen`, the
// settings are written and an Info toast shows the text.
void show_hint_once(App& app, std::string_view key, std::string_view text);

// The active pane's basemap; a key that differs from the `basemap` setting
// is stored there and the settings written.
void set_active_pane_basemap(App& app, BasemapKind kind);

}  // namespace gustline
