#pragma once
// What the radar overlays keep from frame to frame: the detector slots, the
// built-in alerts' latches and per-place state, the nowcast slot and the
// wind particle sets by pane.

#include <cstdint>
#include <map>

#include "app/pane/overlays/detections.hpp"
#include "app/pane/overlays/nowcast.hpp"
#include "app/pane/overlays/radar_alerts.hpp"
#include "app/render/wind_draw.hpp"

namespace gustline {

struct RadarOverlayState {
  DetectionSlots detections;
  RadarAlertState alerts;
  NowcastSlot nowcast;
  std::map<std::int32_t, WindParticleSet> wind_particles;
};

}  // namespace gustline
