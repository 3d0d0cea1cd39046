#pragma once
// Finished gridded fields into the overlay map of the record: one overlay per
// field kind, kept only for the kinds the window has an entry for (a field
// switched off while its fetch ran is dropped); the precipitation-type field
// also becomes the shared raster of precipitation classes, and the model
// difference keeps its grid for the legend and the probe.
//
// A lightning grid raises the lightning alarm before it is stored; that is the
// caller's step (the alarm needs the alert contexts, not the overlay map).

#include "app/state/app.hpp"
#include "dezova/products/model_grid.hpp"

namespace gustline {

// Stores `grid` as the overlay of `kind` (and the precipitation classes for
// PrecipType). Reflectivity-like kinds take the user's reflectivity table.
void apply_grid_result(App& app, GridOverlayKind kind, const dezova::ModelGrid& grid);
// The difference of two models, coded by `model_diff_selector`; the grid and
// its description (which models, which times) are kept for the legend.
void apply_model_diff_result(App& app, dezova::ModelGrid grid, std::string description);

}  // namespace gustline
