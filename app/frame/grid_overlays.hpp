#pragma once
// Finished gridded fields into the overlay map of the record: one overlay per
// field kind, kept only for the kinds the window has an entry for (a field
// switched off while its fetch ran is dropped); the precipitation-type field
// also becomes the shared raster of precipitation classes, and the model
// difference keeps its grid for the legend and the probe.
//
// The entries follow the panes: every frame, a kind some pane shows has one
// and a kind no pane shows has none, whichever way it was switched (catalogue,
// panel, key, workspace, link). Each record reaches the renderer once, in the
// first pane's map frame, and a dropped kind's layer is released the same way.
//
// A lightning grid raises the lightning alarm before it is stored; that is the
// caller's step (the alarm needs the alert contexts, not the overlay map).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/render/uploads.hpp"
#include "app/settings/grid_overlay_kind.hpp"
#include "dezova/products/model_grid.hpp"

namespace gustline {

struct AppFeeds;
struct AppMapState;

// Stores `grid` as the overlay of `kind` (and the precipitation classes for
// PrecipType). Reflectivity-like kinds take the user's reflectivity table.
void apply_grid_result(AppMapState& map, AppFeeds& feeds, GridOverlayKind kind,
                       const dezova::ModelGrid& grid);
// The difference of two models, coded by `model_diff_selector`; the grid and
// its description (which models, which times) are kept for the legend.
void apply_model_diff_result(AppMapState& map, AppFeeds& feeds, dezova::ModelGrid grid,
                             std::string description);

// A grid already coded for the map (a derived field kept with its volume),
// valid at `valid`; kept only while some pane shows its kind, as the same
// record, not a copy.
void apply_named_grid(AppMapState& map, std::shared_ptr<const GridUpload> grid, dezova::GridTime valid);

// Adds an empty entry for each kind some pane shows and has none, and makes
// its fetch due now (an earlier answer was dropped with the entry); removes
// the entries of kinds no pane shows, marking their layers for release.
void sync_grid_overlay_entries(AppMapState& map, AppFeeds& feeds);

// What the renderer has not had yet: the records that arrived since the last
// hand-off (each once) and the kinds dropped since.
struct GridHandOff {
  std::vector<GridUpload> uploads;
  std::vector<GridOverlayKind> removals;
};
// `held(kind, id)` says the renderer holds the layer of that named grid
// already: such a grid goes over by its name alone, without its codes (a
// loop's derived field stepping onto a frame it showed before).
GridHandOff take_grid_hand_off(AppMapState& map,
                               const std::function<bool(GridOverlayKind, std::uint64_t)>& held = {});

}  // namespace gustline
