#pragma once
// The radar sweep layer of a pane: each frame, whether the pane draws radar
// and, only when an input changed, the freshly built GPU input of the layer.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/pane/pane.hpp"
#include "app/render/palettes.hpp"
#include "app/render/uploads.hpp"

namespace dezova {
class DealiasReferences;
}

namespace gustline {

struct PrecipFlagGrid;  // app/render/radar_lut.hpp
struct SweepBuilds;     // app/pane/pane_scan.hpp

// The inputs of a pane's last successful build.
struct RadarBuildKey {
  std::uint64_t pane = 0;
  std::string site;
  bool has_threshold = false;
  float threshold = 0;
  std::uint64_t tilt = 0;
  std::shared_ptr<const MomentColorTables> color_tables;  // the load it was coloured with
  bool storm_relative = false;
  float motion_east = 0, motion_north = 0;  // m/s
  bool smoothing = false;
  bool dealias = false;
  std::uint8_t moment = 0;
  bool tint = false;
  // The precipitation-type grid it was tinted with, by identity: a new grid
  // is a new object.
  std::shared_ptr<const PrecipFlagGrid> precip_grid;
};

using RadarBuildKeys = std::unordered_map<std::uint64_t, RadarBuildKey>;

// What the layer reads besides the pane.
struct RadarLayerInputs {
  std::shared_ptr<const MomentColorTables> tables;
  bool dealias_velocity = false;
  bool precip_tint = false;
  std::shared_ptr<const PrecipFlagGrid> precip_grid;  // the latest precipitation-type grid
  dezova::DealiasReferences* references = nullptr;  // shared by every pane
  // Where a missing sweep image is built; none: in the frame, with `references`.
  const SweepBuilds* builds = nullptr;
};

struct RadarLayerStep {
  bool draw = false;
  std::optional<RadarUpload> radar{};  // absent: the renderer keeps what it has
};

// One frame of pane `index`: clamps its tilt, falls back to the first moment
// the scan carries, and rebuilds only when the key differs from the stored
// one. A failed build puts its text into the pane's error and draws nothing;
// while the sweep image is built off the frame the renderer keeps what it
// has, and the key stays, so a later frame takes the image.
RadarLayerStep radar_layer_step(Pane& pane, std::uint64_t index, RadarBuildKeys& keys,
                                const RadarLayerInputs& in);

// Asks for the sweep image the next radar_layer_step of `pane` draws, built
// off the frame through `builds`, so that step finds it ready (the window
// asks before its first frame, while it warms the rasteriser's draws).
void ask_radar_layer_sweep(Pane& pane, bool dealias_velocity, const SweepBuilds& builds);

// Whether a sweep of `moment` at `site` is drawn and read dealiased: a moment
// that can be, the setting on, and not a TDWR, whose short unambiguous range
// the dealiaser does not unfold.
bool radar_moment_dealiased(const std::optional<std::string>& site, std::uint8_t moment, bool dealias_velocity);

// The storm motion as east and north components in m/s.
std::array<float, 2> storm_motion_components(float direction_deg, float speed_kt);

}  // namespace gustline
