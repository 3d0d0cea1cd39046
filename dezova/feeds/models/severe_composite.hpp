#pragma once
// Severe-weather parameters as grids over a regional model's domain, cell by
// cell from the ingredient fields of one run: the fixed-layer tornado and
// supercell composites, the energy-helicity index, two mid-level lapse rates
// and the effective-layer parameters from a column of pressure levels.
// Fetches block; run them on the runtime.

#include <cstdint>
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

base::Result<ModelGrid> compute_severe_composite_grids(const base::HttpClient& client, SevereParam p,
                                                       RegionalModel source,
                                                       const base::Clock& clock = base::clock());

}  // namespace dezova
