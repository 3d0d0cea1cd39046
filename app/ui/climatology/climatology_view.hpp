#pragma once
// What the "Tornado climatology" page shows, from its state: the
// selection's point (latitude first), the track set's load, the selection
// and the county's warning history.

#include <span>

#include "app/ui/climatology/tornado_climatology.hpp"

namespace gustline {

struct ClimatologyState;

inline constexpr const char* kClimatologyTitle = "Tornado climatology";
inline constexpr float kClimatologyWidth = 380;

// What the climatology body is given.
TornadoClimatologyInputs climatology_inputs(const ClimatologyState& state);

struct ClimatologyView {
  TornadoClimatologyView page;
  std::span<const dezova::TornadoTrack> tornadoes;  // the selection, for its CSV
};
ClimatologyView climatology_view(const ClimatologyState& state);

}  // namespace gustline
