#pragma once
// What the "Tornado climatology" page shows, from the record: the
// selection's point (latitude first), the track set's load, the selection
// and the county's warning history.

#include <span>

#include "app/ui/climatology/tornado_climatology.hpp"

namespace gustline {

struct AppAlerts;

inline constexpr const char* kClimatologyTitle = "Tornado climatology";
inline constexpr float kClimatologyWidth = 380;

// What the climatology body is given.
TornadoClimatologyInputs climatology_inputs(const AppAlerts& app);

struct ClimatologyView {
  TornadoClimatologyView page;
  std::span<const dezova::TornadoTrack> tornadoes;  // the selection, for its CSV
};
ClimatologyView climatology_view(const AppAlerts& app);

}  // namespace gustline
