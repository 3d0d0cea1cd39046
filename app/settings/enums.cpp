/*
 * Maps gridded overlay kinds to their text keys and back through one table, so the two directions
 * cannot disagree.
 */
#include "app/settings/enums.hpp"

namespace gustline {
namespace {

// Must follow GridOverlayKind's order, since the kind's number is the index: entry 3, "mesh",
// belongs to the variant stored as "Mesh".
constexpr std::array<std::string_view, 37> kFieldKeys = {
    "mrms",
    "hrrr",
    "rotation",
    "mesh",
    "azshear",
    "lightning",
    "preciprate",
    "qpe1h",
    "qpe24h",
    "cape",
    "srh",
    "preciptype",
    "flashflood",
    "vil",
    "echotops",
    "hailswath",
    "hca",
    "updrafthelicity",
    "smoke",
    "mosaic",
    "composite-local",
    "vil-local",
    "vil-density",
    "etop-local",
    "hail-mehs",
    "hail-posh",
    "snowfall",
    "snow-analysis",
    "global-mslp",
    "global-height500",
    "global-temp2m",
    "global-wind10m",
    "global-precip",
    "snowbands",
    "thunderprob",
    "glm-fed",
    "model-diff",
};

}  // namespace

std::string_view grid_overlay_field_key(GridOverlayKind k) {
  return kFieldKeys[static_cast<std::size_t>(k)];
}

std::optional<GridOverlayKind> grid_overlay_from_field_key(std::string_view key) {
  // Exact, case-sensitive match; an empty or unknown key falls through to nullopt.
  for (std::size_t i = 0; i < kFieldKeys.size(); ++i)
    if (kFieldKeys[i] == key) return static_cast<GridOverlayKind>(i);
  return std::nullopt;
}

}  // namespace gustline
