#pragma once
// The storm cells in the frame: the "Storm attributes" table and the
// selected cell's popover drawn from the record (a picked row's place on
// screen reckoned here), the follow badge and the chase card, the Storm
// Digest window, and the map's ring colour of each cell. What they answer
// waits for their units' apply steps.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <imgui.h>

#include "app/pane/shape_list.hpp"
#include "app/ui/storm_cells/storm_cells_body.hpp"
#include "app/ui/storm_digest/storm_digest_body.hpp"
#include "app/ui/storm_follow/storm_follow_body.hpp"

namespace gustline {

struct AppFeeds;
struct AppMapState;
struct AppSettings;
struct AppUi;

// The map's ring colour of each cell: a tracked cell wears the ramp colour of
// its severity, so the strong ones stand out; a cell from a detection alone
// keeps its category colour, which tells where it came from.
std::vector<ShapeColour> storm_ring_colours(std::span<const StormCell> cells,
                                            std::span<const std::uint8_t> severities);

// The table in the side drawer while open and the selected cell's popover;
// none while neither shows. What the user did waits for
// `apply_storm_cells_outcome`.
std::optional<StormCellsOutcome> draw_storm_cells_window(AppUi& app, AppMapState& map, AppSettings& settings,
                                                         AppFeeds& feeds, ImU32 accent);

// The follow badge and the chase card (not in streamer mode) at `now`; what
// the user did and the sentence due wait for `apply_storm_follow_outcome`.
StormFollowOutcome draw_storm_follow(const AppUi& app, const AppMapState& map, const AppSettings& settings,
                                     const AppFeeds& feeds, Instant now, ImU32 accent);

// The Storm Digest window in the drawer while open; what the user did waits
// for `apply_storm_digest_outcome`.
std::optional<StormDigestOutcome> draw_storm_digest_window(AppUi& app);

}  // namespace gustline
