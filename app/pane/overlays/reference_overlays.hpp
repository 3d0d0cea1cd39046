#pragma once
// The reference overlays of every pane: range rings and spokes around its
// radar, the radar sites, the saved places and the shared positions.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/pane/camera.hpp"
#include "app/pane/label_register.hpp"
#include "app/pane/overlays/warning_emphasis.hpp"
#include "app/pane/shape_list.hpp"
#include "app/settings/settings.hpp"
#include "app/share/peer.hpp"

namespace dezova {
struct RadarSite;
}

namespace gustline {

// The `accent` setting, else the theme's.
ShapeColour overlay_accent(UiTheme theme, const std::optional<Rgb>& accent);

// now - ts in seconds, saturated: a peer's clock may say anything.
std::int64_t peer_age_seconds(std::int64_t now_unix, std::int64_t ts);

struct ReferenceOverlayInput {
  const Pane* pane = nullptr;
  PaneRect rect{};
  bool range_rings = false;
  VelocityUnit units = VelocityUnit::MetersPerSecond;  // the rings' spacing and labels
  bool radar_sites = false;
  // The size the sites' identifiers are drawn at, the interface's zoom in it;
  // none: ten points a letter wide as 6.5.
  MeasureText measure{};
  std::span<const Marker> markers{};
  ShapeColour accent{77, 163, 255, 255};
  // The uploaded texture of an icon name, none while it is not uploaded.
  std::function<std::optional<std::uint64_t>(std::string_view)> icon_texture{};
  std::optional<LonLatPoint> own_position{};
  bool own_position_stale = false;  // drawn grey, "You (no fix)"
  std::span<const Peer> peers{};  // in the peer map's order
  std::int64_t now_unix = 0;
};

// Where "You" stands on the map: the fix, while sharing it or in chase mode
// (where the track alone would not show where the chaser is).
std::optional<LonLatPoint> own_position_marker(bool share_position, bool chase_mode,
                                               const std::optional<LonLatPoint>& fix);

ShapeList reference_overlay_shapes(const ReferenceOverlayInput& in, LabelRegister& labels);

// A radar site's mark in view: the ring's box and, from zoom 5, the box of
// its identifier beside it as drawn (by `measure`, which holds the
// interface's zoom); place names keep clear of both.
struct RadarSiteMark {
  const dezova::RadarSite* site = nullptr;
  ScreenPoint at;
  LabelBox mark;
  std::optional<LabelBox> label;
};
std::vector<RadarSiteMark> radar_site_marks(const Pane& pane, const PaneRect& rect, const MeasureText& measure);

}  // namespace gustline
