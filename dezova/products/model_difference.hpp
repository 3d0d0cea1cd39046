#pragma once
// Where two models disagree: first minus second on the grid both cover.

#include "base/result.hpp"
#include "dezova/products/model_grid.hpp"

namespace dezova {

// Sampled at the nodes of the coarser spacing over the area both cover, north
// row first; NaN where either has no value. The valid time is the first
// grid's. Fails "the two models cover nothing in common".
base::Result<ModelGrid> difference_model_grids(const ModelGrid& first, const ModelGrid& second);

}  // namespace dezova
