/*
 * Builds the shapes of the map's fixed references and people: range rings, radar sites, saved
 * places, the user's own position and peers. reference_overlay_shapes runs the helpers in a set
 * order and each appends to one ShapeList. Positions are projected through the pane and its
 * rectangle, and distances on the ground are found by projecting a destination point, so they
 * follow the zoom. Site labels also pass through the caller's LabelRegister, which can refuse
 * them. The input's pane pointer is tested once at the entry, and the helpers rely on it.
 */
#include "app/pane/overlays/reference_overlays.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/alerts/cell_tracking.hpp"
#include "app/pane/overlays/display_units.hpp"
#include "app/pane/pane.hpp"
#include "app/pane/site_pick.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {

namespace {

constexpr ShapeColour kRingColour{83, 83, 83, 140};
constexpr ShapeColour kSpokeColour{58, 58, 58, 98};
constexpr ShapeColour kSiteColour{120, 190, 255, 255};
constexpr ShapeColour kWhite{255, 255, 255, 255};
constexpr ShapeColour kOwnColour{60, 140, 255, 255};
constexpr ShapeColour kOwnStaleColour{150, 150, 150, 255};
// A site's identifier: its size in points and its gap from the site's centre.
constexpr float kSiteLabelSize = 10, kSiteLabelGap = 6;

ScreenPoint reference_project(const ReferenceOverlayInput& in, double lon, double lat) {
  return project_to_screen(*in.pane, in.rect, lon, lat);
}

ScreenPoint reference_destination(const ReferenceOverlayInput& in, double lon, double lat, double bearing,
                                  double km) {
  const auto [dlon, dlat] = destination_point(lon, lat, bearing, km);
  return reference_project(in, dlon, dlat);
}

// Scales the colour channels by alpha with integer division, rounding down: 163 at alpha 70
// becomes 44. The input's own alpha is ignored.
ShapeColour reference_premultiplied(ShapeColour c, std::uint8_t alpha) {
  const auto scale = [&](std::uint8_t v) { return static_cast<std::uint8_t>(v * alpha / 255); };
  return {scale(c.r), scale(c.g), scale(c.b), alpha};
}

void reference_rings(const ReferenceOverlayInput& in, ShapeList& shapes) {
  if (!in.range_rings || !in.pane->site) return;
  const dezova::RadarSite* site = dezova::find_radar_site(*in.pane->site);
  if (site == nullptr) return;
  // Round distances in the screen's unit: 50 km apart, else 25 nm or mi.
  const ScreenUnit unit = screen_distance_unit(in.units);
  const double step = in.units == VelocityUnit::MetersPerSecond ? 50.0 : 25.0;
  double last_km = 0;
  for (int n = 1; n <= 4; ++n) {
    // per_base is the number of screen units in a kilometre, so the division returns to
    // kilometres: 25 nautical miles at about 0.54 per km is about 46.3 km.
    const double km = n * step / unit.per_base;
    last_km = km;
    PolylineShape ring{{}, kRingColour, 1.0f, false};
    // 73 points at 5° steps; the last repeats bearing 0 so that the line meets its start.
    for (int i = 0; i <= 72; ++i) {
      const ScreenPoint p = reference_destination(in, site->lon, site->lat, i * 5.0, km);
      ring.points.insert(ring.points.end(), {p.x, p.y});
    }
    if (in.pane->zoom >= 6) {
      // The first point lies due north of the radar, which puts the distance at the top of the
      // ring. This has to come before the ring is moved into the list, as its points are gone
      // afterwards.
      shapes.push_back(TextShape{ring.points[0], ring.points[1], fmt::format("{:.0f} {}", n * step, unit.text), kRingColour,
                                 10, TextAnchor::CentreBottom});
    }
    shapes.push_back(std::move(ring));
  }
  const ScreenPoint centre = reference_project(in, site->lon, site->lat);
  for (int i = 0; i < 8; ++i) {
    // last_km still holds the fourth ring's radius, so the spokes end on the outermost ring.
    const ScreenPoint end = reference_destination(in, site->lon, site->lat, i * 45.0, last_km);
    shapes.push_back(PolylineShape{{centre.x, centre.y, end.x, end.y}, kSpokeColour, 0.6f, false});
  }
}

void reference_sites(const ReferenceOverlayInput& in, ShapeList& shapes, LabelRegister& labels) {
  if (!in.radar_sites) return;
  for (const RadarSiteMark& m : radar_site_marks(*in.pane, in.rect, in.measure)) {
    const bool current = in.pane->site && *in.pane->site == m.site->id;
    const ShapeColour colour = current ? in.accent : kSiteColour;
    shapes.push_back(CircleShape{m.at.x, m.at.y, current ? kOwnSitePinRing : kSitePinRing, colour, kSitePinStroke});
    shapes.push_back(CircleShape{m.at.x, m.at.y, 1.5f, colour, 0});
    // A refused label box drops only the identifier; the site's ring and dot are already in the
    // list. Sites without a label, below zoom 5, never reach the register.
    if (m.label && register_label_box(labels, label_id(m.site->id), *m.label, 4))
      shapes.push_back(TextShape{m.at.x + kSiteLabelGap, m.at.y, std::string(m.site->id), colour, kSiteLabelSize,
                                 TextAnchor::LeftMiddle, TextFont::Monospace});
  }
}

void reference_places(const ReferenceOverlayInput& in, ShapeList& shapes) {
  for (const Marker& marker : in.markers) {
    const ScreenPoint p = reference_project(in, marker.lon, marker.lat);
    // Tests the place's centre only, so a home whose centre is off the pane loses its alert circle
    // as well, even where the circle would reach into view.
    if (!in.rect.contains(p.x, p.y)) continue;
    if (marker.home && marker.alert_radius_mi > 0) {
      const ScreenPoint east =
          reference_destination(in, marker.lon, marker.lat, 90, marker.alert_radius_mi * 1.609344);
      // The alert radius on screen is measured to a point that far due east. Circles of 4 or less
      // would vanish behind the marker, and those of 4000 or more are left out.
      const float radius = std::abs(east.x - p.x);
      if (radius > 4 && radius < 4000)
        shapes.push_back(CircleShape{p.x, p.y, radius, reference_premultiplied(in.accent, 70), 1.0f});
    }
    std::optional<std::uint64_t> texture;
    // The icon needs both an icon on the marker and a lookup callback that yields a texture;
    // otherwise the dot is drawn. The label's offset follows: 14 clears the icon's ring of 12, 7
    // clears the dot of 4.
    if (marker.icon && in.icon_texture) texture = in.icon_texture(*marker.icon);
    float offset = 7;
    if (texture) {
      shapes.push_back(ImageShape{p.x - 12, p.y - 12, p.x + 12, p.y + 12, *texture, 12});
      shapes.push_back(CircleShape{p.x, p.y, 12, {230, 230, 230, 230}, 1.5f});
      offset = 14;
    } else {
      shapes.push_back(CircleShape{p.x, p.y, 4, in.accent, 0});
      shapes.push_back(CircleShape{p.x, p.y, 4, kWhite, 1.5f});
    }
    shapes.push_back(TextShape{p.x + offset, p.y, marker.name, in.accent, 12, TextAnchor::LeftMiddle});
  }
}

// Shared by the user's own position and the peers: a faint halo, a filled dot, a white rim and the
// label, or nothing at all when the point is outside the pane.
void reference_position(const ReferenceOverlayInput& in, ShapeList& shapes, double lon, double lat,
                        ShapeColour colour, std::string label) {
  const ScreenPoint p = reference_project(in, lon, lat);
  if (!in.rect.contains(p.x, p.y)) return;
  shapes.push_back(
      CircleShape{p.x, p.y, 9, reference_premultiplied({colour.r, colour.g, colour.b, 255}, 45), 0});
  shapes.push_back(CircleShape{p.x, p.y, 5, colour, 0});
  shapes.push_back(CircleShape{p.x, p.y, 5, kWhite, 2});
  shapes.push_back(TextShape{p.x + 10, p.y, std::move(label), colour, 12, TextAnchor::LeftMiddle});
}

}  // namespace

// Chase mode shows the position even when it is not shared. Without a fix the result is empty in
// either case.
std::optional<LonLatPoint> own_position_marker(bool share_position, bool chase_mode,
                                               const std::optional<LonLatPoint>& fix) {
  if (!share_position && !chase_mode) return std::nullopt;
  return fix;
}

// An accent chosen by the user wins over the theme's, and themes not listed here get the default
// blue.
ShapeColour overlay_accent(UiTheme theme, const std::optional<Rgb>& accent) {
  if (accent) return {(*accent)[0], (*accent)[1], (*accent)[2], 255};
  switch (theme) {
    case UiTheme::Synthwave:
      return {255, 61, 158, 255};
    case UiTheme::Aurora:
      return {61, 255, 176, 255};
    case UiTheme::HighContrast:
      return {255, 230, 0, 255};
    default:
      return {77, 163, 255, 255};
  }
}

// Peer timestamps may hold any value, and overflow in a plain signed subtraction is undefined. On
// overflow the age is pinned to the end it ran past: a very negative ts gives the largest age, a
// huge one the smallest.
std::int64_t peer_age_seconds(std::int64_t now_unix, std::int64_t ts) {
  std::int64_t age = 0;
  if (__builtin_sub_overflow(now_unix, ts, &age))
    return ts < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return age;
}

// Lists the sites of the three tables that fall inside the rectangle. Each mark points at its
// table entry instead of copying it, and has a label box only from zoom 5.
std::vector<RadarSiteMark> radar_site_marks(const Pane& pane, const PaneRect& rect, const MeasureText& measure) {
  std::vector<RadarSiteMark> out;
  for (const auto table : {dezova::nexrad_sites(), dezova::tdwr_sites(), dezova::dwd_sites()}) {
    for (const dezova::RadarSite& site : table) {
      const ScreenPoint p = project_to_screen(pane, rect, site.lon, site.lat);
      if (!rect.contains(p.x, p.y)) continue;
      // The current site's ring is the larger (5), with its stroke.
      RadarSiteMark m{&site, p, LabelBox{p.x - 6, p.y - 6, p.x + 6, p.y + 6}, std::nullopt};
      if (pane.zoom >= 5) {
        // The identifier's extent as it is drawn: at a larger interface zoom
        // the text grows while the sites stay as far apart.
        const ScreenPoint e = measure ? measure(site.id, kSiteLabelSize)
                                      : ScreenPoint{6.5f * static_cast<float>(site.id.size()), 12};
        // The box is the text's extent with a margin of 1 all round. Without a measure callback, a
        // four-letter identifier counts as 26 by 12, so the box runs from 5 to 33 right of the
        // site and 7 above and below it.
        m.label = LabelBox{p.x + kSiteLabelGap - 1, p.y - e.y / 2 - 1, p.x + kSiteLabelGap + e.x + 1, p.y + e.y / 2 + 1};
      }
      out.push_back(m);
    }
  }
  return out;
}

ShapeList reference_overlay_shapes(const ReferenceOverlayInput& in, LabelRegister& labels) {
  ShapeList shapes;
  if (in.pane == nullptr) return shapes;
  reference_rings(in, shapes);
  reference_sites(in, shapes, labels);
  reference_places(in, shapes);
  if (in.own_position)
    reference_position(in, shapes, in.own_position->lon, in.own_position->lat,
                       in.own_position_stale ? kOwnStaleColour : kOwnColour,
                       in.own_position_stale ? "You (no fix)" : "You");
  for (const Peer& peer : in.peers) {
    const std::int64_t age = peer_age_seconds(in.now_unix, peer.ts);
    // Fades a peer over five minutes from alpha 255 to 100: at 150 s it is 178. The clamp keeps
    // older peers at 100, still visible, and treats a timestamp ahead of this clock as new.
    const std::int64_t clamped = std::clamp<std::int64_t>(age, 0, 300);
    const auto alpha = static_cast<std::uint8_t>(255 - 155 * clamped / 300);
    // Uses the unclamped age, so the minutes go on counting after the fade ends. They are whole
    // minutes: 125 s shows as 2m, and under 60 s the name stands alone.
    const std::string label = age >= 60 ? fmt::format("{} ({}m)", peer.name, age / 60) : peer.name;
    reference_position(in, shapes, peer.lon, peer.lat, reference_premultiplied({255, 180, 60, 255}, alpha),
                       label);
  }
  return shapes;
}

}  // namespace gustline
