#pragma once
// Severe-weather parameters as grids over a regional model's domain, cell by
// cell from the ingredient fields of one run: the fixed-layer tornado and
// supercell composites, the energy-helicity index, two mid-level lapse rates
// and the effective-layer parameters from a column of pressure levels.
// Fetches block; run them on the runtime.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/http.hpp"
#include "base/result.hpp"
#include "dezova/feeds/models/hrrr.hpp"

namespace dezova {

enum class SevereParam : std::uint8_t { Stp, Scp, Ehi, Lapse700500, Lapse850500, EffShear, EffSrh, StpEff };
std::string_view severe_param_name(SevereParam p);  // "Stp", "Scp", ...

// The ingredient fields of a parameter, in the order the cells read them.
std::vector<ModelFieldSpec> severe_ingredients(SevereParam p);
// The model the ingredients come from: the pressure-level file for the
// effective-layer parameters, whatever source was asked for.
RegionalModel severe_source(SevereParam p, RegionalModel asked);

// The parameter from its ingredient grids (one per ingredient, in order, all
// of one size; `fetched` names the model in the disagreement error). The grid
// takes the first ingredient's bounds and the run time as its valid time.
base::Result<ModelGrid> combine_severe_ingredients(SevereParam p, RegionalModel fetched,
                                                   const std::vector<ModelGrid>& grids,
                                                   base::SysTime run_time);

// Rows [first, first + count) of every ingredient, in ingredient order, each
// count * nx values; the spans stay valid until the next call.
using SevereIngredientRows = std::function<base::Result<std::vector<std::span<const float>>>(
    std::uint64_t first, std::uint64_t count)>;
// The parameter over a grid of `shape`'s size and bounds (its values are not
// read) from ingredients that arrive a block of rows at a time, so only one
// block of the 145 column grids of an effective-layer parameter need be in
// memory at once. Blocks are `block_rows` rows (the last may be shorter).
base::Result<ModelGrid> combine_severe_ingredient_rows(SevereParam p, const ModelGrid& shape,
                                                       std::uint64_t block_rows,
                                                       const SevereIngredientRows& rows,
                                                       base::SysTime run_time);
// Rows a block of an effective-layer parameter of `nx` columns takes so its
// ingredients hold about 32 MiB.
std::uint64_t severe_block_rows(SevereParam p, std::uint64_t nx);

base::Result<ModelGrid> compute_severe_composite_grids(const base::HttpClient& client, SevereParam p,
                                                       RegionalModel source,
                                                       const base::Clock& clock = base::clock());

}  // namespace dezova
