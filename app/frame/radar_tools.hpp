#pragma once
// The radar tool pages' draw glue: their view read from the record, the 3D
// view's paint handed to the draw list. The units' own files hold the rest:
// app/ui/radar_tools (the pages, their builds and their apply) and
// app/ui/palette_editor (the colour-table editor).

#include "app/ui/radar_tools/radar_tools_apply.hpp"
#include "app/ui/radar_tools/radar_tools_body.hpp"
#include "app/ui/radar_tools/radar_tools_work.hpp"

namespace gustline {

struct AppFeeds;
struct AppMapState;
struct AppSettings;
struct AppUi;

// The pages of the wind profile, the cross-section, the 3D view and the
// CAPPI slice, then the Layer Manager, each while open (a page under another
// one answers nothing); what the user did waits for `apply_radar_tools_outcome`.
RadarToolsOutcome draw_radar_tool_windows(AppUi& ui, const AppMapState& map, const AppFeeds& feeds,
                                          const AppSettings& settings);

}  // namespace gustline
