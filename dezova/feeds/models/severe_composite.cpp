/*
 * Computes severe-weather parameters cell by cell from the fields of one model run. The parameter
 * decides the ingredient list, and the position in that list is the only link between a field and
 * its use, so the list and the cell formulas must change together. Whole grids and blocks of rows
 * share one combining routine; the whole-grid entry hands it a single block. Fixed-layer
 * parameters are plain arithmetic on a few values, while effective-layer ones rebuild a sounding
 * in each cell and run in parallel.
 */
#include "dezova/feeds/models/severe_composite.hpp"

#include <fmt/core.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "dezova/feeds/models/sounding_indices.hpp"

namespace dezova {

namespace {

// Pressures in hPa from the ground up. With five fields each they make 145 ingredients, and the
// sounding built in each cell keeps this order.
constexpr std::array<std::uint32_t, 29> kColumnLevels = {1000, 975, 950, 925, 900, 875, 850, 825, 800, 775,
                                                         750,  725, 700, 675, 650, 625, 600, 575, 550, 525,
                                                         500,  450, 400, 350, 300, 250, 200, 150, 100};
// The cell loop reads these as offsets 0 to 4 within a level, so their order is fixed.
constexpr const char* kColumnFields[] = {"TMP", "DPT", "HGT", "UGRD", "VGRD"};
// The field-set fetch thins every ingredient to this many cells on its longest side.
constexpr std::uint64_t kIngredientCells = 600;

// No finite value lies below this. Winds, helicity and the like may be negative and must not be
// cut off at zero.
constexpr double kNoFloor = -std::numeric_limits<double>::infinity();

bool is_effective(SevereParam p) {
  return p == SevereParam::EffShear || p == SevereParam::EffSrh || p == SevereParam::StpEff;
}

// Shear in m/s as a factor: 8 gives 0, 15 gives 0.75, and 20 or more gives 1. A NaN component
// fails the comparison and comes out as NaN.
double shear_term(double u, double v) {
  const double s = std::hypot(u, v);
  return s < 10.0 ? 0.0 : std::min(s / 20.0, 1.0);
}

// Kelvin per kilometre, positive when it is colder above: 273 K at 3000 m and 255 K at 5500 m give
// 18 / 2.5 = 7.2. Levels at practically the same height give NaN instead of a huge quotient.
double lapse_rate(double t_low, double z_low, double t500, double z500) {
  const double dz = (z500 - z_low) / 1000.0;
  if (std::abs(dz) < 0.000001) return std::numeric_limits<double>::quiet_NaN();
  return (t_low - t500) / dz;
}

// One cell of a fixed-layer parameter from its ingredients' values.
double fixed_cell(SevereParam p, const double* x) {
  switch (p) {
    case SevereParam::Stp: {
      // Condensation height above the ground, since both heights are above sea level. The term is
      // 1 up to 1000 m, 0.5 at 1500 m and 0 from 2000 m.
      const double h = std::max(x[4] - x[5], 0.0);
      const double lcl_term = std::min(1.0, std::max(0.0, (2000.0 - h) / 1000.0));
      // CAPE 3000, helicity 150, shear 20 m/s and a 1500 m base give 2 * 1 * 1 * 0.5 = 1. Negative
      // helicity counts as zero.
      return (x[0] / 1500.0) * (std::max(x[1], 0.0) / 150.0) * shear_term(x[2], x[3]) * lcl_term;
    }
    case SevereParam::Scp:
      return (x[0] / 1000.0) * (std::max(x[1], 0.0) / 50.0) * shear_term(x[2], x[3]);
    case SevereParam::Ehi:
      // Helicity is not clipped here, so a negative one gives a negative index; 2000 * 160 gives
      // 2.
      return x[0] * x[1] / 160000.0;
    case SevereParam::Lapse700500:
    case SevereParam::Lapse850500:
      return lapse_rate(x[0], x[1], x[2], x[3]);
    default:
      return std::numeric_limits<double>::quiet_NaN();
  }
}

// Whatever is not one of the first two maps to StpEff, fixed-layer parameters included. The
// combiner calls this for all of them but uses the answer only for effective ones.
EffectiveParameter effective_of(SevereParam p) {
  return p == SevereParam::EffShear ? EffectiveParameter::EffShear
         : p == SevereParam::EffSrh ? EffectiveParameter::EffSrh
                                    : EffectiveParameter::StpEff;
}

}  // namespace

// Indexed by the enumerator's value, so a new parameter needs its name at the same position.
std::string_view severe_param_name(SevereParam p) {
  constexpr std::string_view names[] = {"Stp",         "Scp",      "Ehi",    "Lapse700500",
                                        "Lapse850500", "EffShear", "EffSrh", "StpEff"};
  return names[static_cast<std::size_t>(p)];
}

std::vector<ModelFieldSpec> severe_ingredients(SevereParam p) {
  const ModelFieldSpec cape{"CAPE", "surface", 0.0};
  const ModelFieldSpec ush{"VUCSH", "0-6000 m above ground", kNoFloor};
  const ModelFieldSpec vsh{"VVCSH", "0-6000 m above ground", kNoFloor};
  const auto at = [](const char* name, const char* level) { return ModelFieldSpec{name, level, kNoFloor}; };
  switch (p) {
    case SevereParam::Stp:
      return {cape,
              at("HLCY", "1000-0 m above ground"),
              ush,
              vsh,
              at("HGT", "level of adiabatic condensation from sfc"),
              at("HGT", "surface")};
    case SevereParam::Scp:
      return {cape, at("HLCY", "3000-0 m above ground"), ush, vsh};
    case SevereParam::Ehi:
      return {cape, at("HLCY", "1000-0 m above ground")};
    case SevereParam::Lapse700500:
      return {at("TMP", "700 mb"), at("HGT", "700 mb"), at("TMP", "500 mb"), at("HGT", "500 mb")};
    case SevereParam::Lapse850500:
      return {at("TMP", "850 mb"), at("HGT", "850 mb"), at("TMP", "500 mb"), at("HGT", "500 mb")};
    default: {
      std::vector<ModelFieldSpec> out;
      // Level outside, field inside: field k of level l lands at 5 * l + k, which is how the
      // combiner finds it.
      for (const auto level : kColumnLevels)
        for (const char* name : kColumnFields) out.push_back({name, fmt::format("{} mb", level), kNoFloor});
      return out;
    }
  }
}

RegionalModel severe_source(SevereParam p, RegionalModel asked) {
  return is_effective(p) ? RegionalModel::HrrrPressure : asked;
}

base::Result<ModelGrid> combine_severe_ingredients(SevereParam p, RegionalModel fetched,
                                                   const std::vector<ModelGrid>& grids,
                                                   base::SysTime run_time) {
  // Every parameter has at least two ingredients, so passing this check also means front() exists.
  if (grids.size() != severe_ingredients(p).size())
    return base::fail("severe composite ingredients are missing");
  const auto& first = grids.front();
  for (const auto& g : grids) {
    // Checking the value count as well as the dimensions keeps the row slices below within each
    // grid.
    if (g.nx == first.nx && g.ny == first.ny && g.values.size() == g.nx * g.ny) continue;
    const char* what = is_effective(p)                                                  ? "effective-layer"
                       : p == SevereParam::Lapse700500 || p == SevereParam::Lapse850500 ? "lapse-rate"
                                                                                        : "ingredient";
    return base::fail(fmt::format("{} {} grids disagree", regional_model_label(fetched), what));
  }
  return combine_severe_ingredient_rows(
      p, first, std::max<std::uint64_t>(first.ny, 1),
      [&](std::uint64_t row, std::uint64_t count) -> base::Result<std::vector<std::span<const float>>> {
        std::vector<std::span<const float>> out;
        // The spans point into the caller's grids; nothing is copied.
        for (const auto& g : grids) out.push_back(std::span(g.values).subspan(row * g.nx, count * g.nx));
        return out;
      },
      run_time);
}

// For 1800 columns and 145 ingredients a row takes 1,044,000 bytes, so 32 rows fit. A row larger
// than the budget still gives a block of one.
std::uint64_t severe_block_rows(SevereParam p, std::uint64_t nx) {
  const std::uint64_t row_bytes =
      severe_ingredients(p).size() * std::max<std::uint64_t>(nx, 1) * sizeof(float);
  return std::max<std::uint64_t>(1, (32ull << 20) / row_bytes);
}

base::Result<ModelGrid> combine_severe_ingredient_rows(SevereParam p, const ModelGrid& shape,
                                                       std::uint64_t block_rows,
                                                       const SevereIngredientRows& rows,
                                                       base::SysTime run_time) {
  ModelGrid out;
  out.nx = shape.nx, out.ny = shape.ny;
  out.west = shape.west, out.east = shape.east, out.north = shape.north, out.south = shape.south;
  out.valid_time = std::chrono::time_point_cast<std::chrono::nanoseconds>(run_time);
  const std::size_t nx = shape.nx;
  // Cells start as NaN and are only overwritten by finite results, so NaN marks a cell without an
  // answer.
  out.values.assign(nx * shape.ny, std::numeric_limits<float>::quiet_NaN());
  const std::size_t ingredients = severe_ingredients(p).size();
  const auto which = effective_of(p);
  // A block of zero rows would never advance the loop.
  block_rows = std::max<std::uint64_t>(block_rows, 1);
  for (std::uint64_t row = 0; row < shape.ny; row += block_rows) {
    // With 100 rows in blocks of 32 the last block has 4.
    const std::uint64_t count = std::min(block_rows, shape.ny - row);
    const auto block = rows(row, count);
    if (!block) return base::fail(block.error());
    if (block->size() != ingredients) return base::fail("severe composite ingredients are missing");
    for (const auto& g : *block)
      if (g.size() != count * nx) return base::fail("severe composite ingredients are missing");
    const auto& grids = *block;
    // Cell indices count from the start of the block, in the output as in the ingredient spans.
    float* const dst = out.values.data() + row * nx;
    const std::size_t n = count * nx;
    const auto store = [&](std::size_t i, double v) {
      if (std::isfinite(v)) dst[i] = static_cast<float>(v);
    };
    if (!is_effective(p)) {
      // Six is the longest fixed-layer list, that of Stp; a longer one needs a larger array.
      std::array<double, 6> x{};
      for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < grids.size(); ++k) x[k] = grids[k][i];
        store(i, fixed_cell(p, x.data()));
      }
      continue;
    }
    // Each cell writes only its own output value, so the pieces need no lock. The two vectors
    // belong to a piece and are reused from cell to cell to avoid an allocation for each.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, n), [&](const tbb::blocked_range<std::size_t>& r) {
      std::vector<SoundingLevel> levels;
      std::vector<double> heights;
      levels.reserve(kColumnLevels.size());
      heights.reserve(kColumnLevels.size());
      for (std::size_t i = r.begin(); i != r.end(); ++i) {
        levels.clear();
        heights.clear();
        for (std::size_t l = 0; l < kColumnLevels.size(); ++l) {
          const double t = grids[5 * l][i], td = grids[5 * l + 1][i], z = grids[5 * l + 2][i],
                       u = grids[5 * l + 3][i], v = grids[5 * l + 4][i];
          // One missing field drops the whole level, which keeps levels and heights the same
          // length and in step.
          if (!std::isfinite(t) || !std::isfinite(td) || !std::isfinite(z) || !std::isfinite(u) ||
              !std::isfinite(v))
            continue;
          // Temperatures go from kelvin to Celsius; the winds pass unchanged.
          levels.push_back({static_cast<double>(kColumnLevels[l]), t - 273.15, td - 273.15, u, v});
          heights.push_back(z);
        }
        // With fewer than four complete levels the cell stays NaN.
        if (levels.size() < 4) continue;
        const auto value = effective_layer_parameter(levels, heights, which);
        if (value) store(i, *value);
      }
    });
  }
  return out;
}

base::Result<ModelGrid> compute_severe_composite_grids(const base::HttpClient& client, SevereParam p,
                                                       RegionalModel source, const base::Clock& clock) {
  // Refused before any download, and for the fixed-layer form only.
  if (p == SevereParam::Stp && source != RegionalModel::Hrrr)
    return base::fail("STP needs an LCL height only the HRRR surface file publishes — use the HRRR source");
  // The model actually fetched, which is also the one named if the grids disagree.
  const auto model = severe_source(p, source);
  auto set = fetch_hrrr_field_set(client, severe_ingredients(p), 0, model, kIngredientCells, clock);
  if (!set) return base::fail(set.error());
  return combine_severe_ingredients(p, model, set->grids, set->run_time);
}

}  // namespace dezova
