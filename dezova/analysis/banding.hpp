#pragma once
// The banding field: reflectivity kept only in large, clearly elongated echo
// regions (snow bands, lake-effect and frontal bands).

#include <cstdint>
#include <optional>
#include <span>

#include "dezova/products/model_grid.hpp"

namespace dezova {

// A class grid (for instance precipitation flags) and the codes that may pass.
struct BandingClassFilter {
  const ModelGrid& classes;
  std::span<const std::int32_t> codes;
};

// The input's geometry with NaN everywhere but the bands; nothing for an empty grid.
std::optional<ModelGrid> compute_banding_layer(const ModelGrid& reflectivity,
                                               std::optional<BandingClassFilter> filter = std::nullopt);

}  // namespace dezova
