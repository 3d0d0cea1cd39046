#pragma once
// Synthetic HRRR-domain ingredients for the severe-composite benchmark and
// its one-shot peak-memory program: a moist warm-sector column, varied a
// little from cell to cell so no two columns are alike.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "dezova/feeds/models/severe_composite.hpp"

namespace severe_bench {

inline constexpr std::uint64_t kNx = 1799, kNy = 1059;

inline float column_value(const std::string& name, double pressure_hpa, std::size_t cell) {
  const double wobble = std::sin(static_cast<double>(cell) * 0.0137);
  const double z = 44330.0 * (1.0 - std::pow(pressure_hpa / 1013.25, 0.1903));
  const double t = std::max(300.0 + 2.0 * wobble - 0.0068 * z, 213.0);
  if (name == "TMP") return static_cast<float>(t);
  if (name == "DPT") return static_cast<float>(t - 2.0 - 0.0025 * z - wobble);
  if (name == "HGT") return static_cast<float>(z);
  if (name == "UGRD") return static_cast<float>(4.0 + 0.004 * z + 3.0 * wobble);
  return static_cast<float>(8.0 + 0.0015 * z - 2.0 * wobble);  // VGRD
}

inline float fixed_value(const dezova::ModelFieldSpec& f, std::size_t cell) {
  const double wobble = std::sin(static_cast<double>(cell) * 0.0137);
  if (f.name == "CAPE") return static_cast<float>(2500.0 + 1500.0 * wobble);
  if (f.name == "HLCY") return static_cast<float>(180.0 + 120.0 * wobble);
  if (f.name == "VUCSH" || f.name == "VVCSH") return static_cast<float>(18.0 + 6.0 * wobble);
  if (f.name == "TMP") return static_cast<float>(f.level == "500 mb" ? 261.0 + wobble : 283.0 + wobble);
  if (f.level == "surface") return 350.0f;
  if (f.name == "HGT")
    return static_cast<float>(f.level == "500 mb" ? 5800.0 : f.level == "700 mb" ? 3100.0 : 1200.0);
  return 0.0f;
}

// Cell `cell` of ingredient `f`: a column level's value when `pressure_hpa`
// is not 0, else the fixed-layer field's.
inline float ingredient_value(const dezova::ModelFieldSpec& f, double pressure_hpa, std::size_t cell) {
  return pressure_hpa > 0 ? column_value(f.name, pressure_hpa, cell) : fixed_value(f, cell);
}

// The pressure of each ingredient of `p` that is a column level, 0 for the others.
inline std::vector<double> ingredient_pressures(dezova::SevereParam p) {
  const auto specs = dezova::severe_ingredients(p);
  std::vector<double> out;
  for (const auto& f : specs)
    out.push_back(f.level.ends_with(" mb") && specs.size() > 6 ? std::stod(f.level) : 0.0);
  return out;
}

inline dezova::ModelGrid domain_shape(std::uint64_t nx, std::uint64_t ny) {
  dezova::ModelGrid g;
  g.nx = nx, g.ny = ny;
  g.west = -134.1, g.east = -60.9, g.north = 52.6, g.south = 21.1;
  return g;
}

// One ingredient over an nx x ny grid.
inline dezova::ModelGrid ingredient_grid(const dezova::ModelFieldSpec& f, double pressure_hpa,
                                         std::uint64_t nx, std::uint64_t ny) {
  auto g = domain_shape(nx, ny);
  g.values.resize(nx * ny);
  for (std::size_t i = 0; i < g.values.size(); ++i) g.values[i] = ingredient_value(f, pressure_hpa, i);
  return g;
}

// Every ingredient over an nx x ny grid, whole.
inline std::vector<dezova::ModelGrid> ingredient_grids(dezova::SevereParam p, std::uint64_t nx = kNx,
                                                       std::uint64_t ny = kNy) {
  const auto specs = dezova::severe_ingredients(p);
  const auto pressures = ingredient_pressures(p);
  std::vector<dezova::ModelGrid> grids;
  for (std::size_t k = 0; k < specs.size(); ++k)
    grids.push_back(ingredient_grid(specs[k], pressures[k], nx, ny));
  return grids;
}

// The same ingredients made a block of rows at a time into buffers the
// source owns, as a producer that never holds the whole domain would give them.
inline dezova::SevereIngredientRows ingredient_rows(dezova::SevereParam p, std::uint64_t nx) {
  struct State {
    std::vector<dezova::ModelFieldSpec> specs;
    std::vector<double> pressures;
    std::vector<std::vector<float>> buffers;
  };
  auto state = std::make_shared<State>(State{dezova::severe_ingredients(p), ingredient_pressures(p), {}});
  state->buffers.resize(state->specs.size());
  return [state, nx](std::uint64_t first,
                     std::uint64_t count) -> base::Result<std::vector<std::span<const float>>> {
    std::vector<std::span<const float>> out;
    for (std::size_t k = 0; k < state->specs.size(); ++k) {
      auto& b = state->buffers[k];
      b.resize(count * nx);
      for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = ingredient_value(state->specs[k], state->pressures[k], first * nx + i);
      out.emplace_back(b);
    }
    return out;
  };
}

}  // namespace severe_bench
