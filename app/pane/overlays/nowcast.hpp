#pragma once
// Where the strong echoes of the active pane will be some minutes ahead:
// every reflectivity gate of 30 dBZ or more moved along the storms' mean
// motion, computed once per volume and lead time, drawn as translucent dots.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/pane/camera.hpp"
#include "app/pane/overlays/radar_alerts.hpp"
#include "app/pane/overlays/warning_emphasis.hpp"
#include "app/pane/shape_list.hpp"
#include "app/render/colormap.hpp"
#include "app/render/palettes.hpp"

namespace gustline {

struct NowcastPoint {
  double lon = 0, lat = 0;
  ShapeColour colour{};  // premultiplied
};

struct NowcastKey {
  DetectionKey volume;
  std::uint64_t tilt = 0;
  std::uint8_t minutes = 0;
  bool has_motion = false;
  std::uint64_t direction_bits = 0, speed_bits = 0;
  std::shared_ptr<const MomentColorTables> tables;  // the colour tables' load
  bool operator==(const NowcastKey&) const = default;
};

using NowcastSlot = std::optional<std::pair<NowcastKey, std::vector<NowcastPoint>>>;

// 1 up to 45 minutes, then fading to 0.35 at 120 minutes.
float nowcast_fade(std::uint8_t minutes);

// The moved gates of one reflectivity image (every fourth row, sixth gate).
std::vector<NowcastPoint> nowcast_points(const dezova::SweepImage& image, const CellMotion& motion,
                                         std::uint8_t minutes, const ColorTable& reflectivity);

struct NowcastInput {
  NowcastKey key;
  std::optional<CellMotion> motion;
  bool has_scan = false;
  std::function<SharedSweep()> reflectivity;
  const ColorTable* table = nullptr;
};

// The slot's list, computed on a key miss.
const std::vector<NowcastPoint>& update_nowcast(const NowcastInput& in, NowcastSlot& slot);

ShapeList nowcast_shapes(const Pane& pane, const PaneRect& rect, bool active, const std::vector<NowcastPoint>& points,
                         std::uint8_t minutes, const MeasureText& measure);

}  // namespace gustline
