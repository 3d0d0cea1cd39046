/*
 * Builds what stands out over a pane's warnings: pulsing red outlines, storm paths with the places
 * they will reach, storm titles and the forecast banner. While going through the warnings, the
 * view function collects shapes and arrivals side by side; the arrivals are sorted only once all
 * are in, and then listed. The list and the banner take their positions from the same box
 * function, so the list starts below the banner. The clock is an input, and the view reports how
 * long the current outline width lasts.
 */
#include "app/pane/overlays/warning_emphasis.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/alerts/cell_tracking.hpp"
#include "app/pane/pane.hpp"
#include "app/pane/pane_utils.hpp"
#include "app/pane/time_labels.hpp"
#include "base/numeric.hpp"
#include "dezova/features/polygon.hpp"
#include "dezova/features/radar_sites.hpp"
#include "dezova/feeds/alerts/alert_properties.hpp"

namespace gustline {

namespace {

constexpr ShapeColour kEmphasisRed{255, 40, 40, 255};
constexpr ShapeColour kEmphasisYellow{255, 235, 90, 255};
constexpr ShapeColour kEmphasisWhite{255, 255, 255, 255};
constexpr ShapeColour kEmphasisBlack{0, 0, 0, 255};
constexpr double kEmphasisRad = base::kRadPerDeg;

ScreenPoint emphasis_project(const WarningEmphasisInput& in, double lon, double lat) {
  return project_to_screen(*in.pane, in.rect, lon, lat);
}

// Reads the alert without testing it, so the caller must have skipped features that have none.
// Escalation below level 2 gets no outline.
bool emphasis_outline_wanted(const WarningEmphasisInput& in, const dezova::GeoFeature& f) {
  if (f.kind != dezova::FeatureKind::Warning || dezova::alert_escalation_level(*f.alert) < 2) return false;
  if (!f.rings.empty()) {
    for (const auto& [lon, lat] : f.rings.front()) {
      const ScreenPoint p = emphasis_project(in, lon, lat);
      if (in.rect.contains(p.x, p.y)) return true;
    }
  }
  // No corner of the outer ring is in view, yet the pane may lie wholly inside a large warning;
  // the pane's centre decides that case.
  const LonLatPoint centre = screen_to_lonlat(*in.pane, in.rect, in.rect.min_x + in.rect.width() / 2,
                                              in.rect.min_y + in.rect.height() / 2);
  return dezova::point_in_polygon_ring(f.rings, centre.lon, centre.lat);
}

struct EmphasisBox {
  float min_x, min_y, max_x, max_y;
  // The comparisons are strict, so boxes that only touch do not meet: 0 to 10 and 10 to 20 are
  // apart.
  bool meets(const EmphasisBox& o) const {
    return min_x < o.max_x && o.min_x < max_x && min_y < o.max_y && o.min_y < max_y;
  }
};

// The path's minute labels each take the first side of their dot (right,
// above, below, left) where they meet no other label, no dot of the path and
// not the radar's pin and name; a label with no free side is left out, as a
// slow storm's dots stand closer than a label is wide.
void emphasis_path_labels(const WarningEmphasisInput& in, const std::vector<ScreenPoint>& dots,
                          ShapeList& shapes) {
  constexpr float kSize = 10, kPad = 1;
  std::vector<EmphasisBox> taken;
  // All dots are entered before the first label is placed, so a label also keeps off the dots
  // further along the path.
  for (std::size_t i = 0; i < dots.size(); ++i) {
    const float r = i == 0 ? 4.0f : 2.5f;  // the start's dot is the larger
    taken.push_back({dots[i].x - r, dots[i].y - r, dots[i].x + r, dots[i].y + r});
  }
  if (in.pane->site)
    if (const dezova::RadarSite* site = dezova::find_radar_site(*in.pane->site)) {
      const ScreenPoint pin = emphasis_project(in, site->lon, site->lat);
      const float name = 6.5f * static_cast<float>(site->id.size());
      // Covers the pin and an estimate of the name to its right: a four-letter id is 26 wide, so
      // the box runs from 7 left of the pin to 35 right of it.
      taken.push_back({pin.x - 7, pin.y - 7, pin.x + 7 + name + 2, pin.y + 7});
    }
  // The start has no label. The text counts 15 minutes a dot, which must agree with the minutes
  // listed in emphasis_motion: the fourth dot reads "+60m".
  for (std::size_t i = 1; i < dots.size(); ++i) {
    const ScreenPoint p = dots[i];
    const std::string text = fmt::format("+{}m", 15 * i);
    const ScreenPoint size =
        in.measure ? in.measure(text, kSize) : ScreenPoint{6.0f * static_cast<float>(text.size()), kSize};
    const float w = size.x, h = size.y;
    struct Side {
      float x, y;
      TextAnchor anchor;
      EmphasisBox box;
    };
    // Each side gives its position twice, as an anchor for drawing and as a box for testing; the
    // two must be changed together.
    const Side sides[] = {
        {p.x + 5, p.y - 2, TextAnchor::LeftMiddle, {p.x + 5, p.y - 2 - h / 2, p.x + 5 + w, p.y - 2 + h / 2}},
        {p.x, p.y - 6, TextAnchor::CentreBottom, {p.x - w / 2, p.y - 6 - h, p.x + w / 2, p.y - 6}},
        {p.x, p.y + 6, TextAnchor::CentreTop, {p.x - w / 2, p.y + 6, p.x + w / 2, p.y + 6 + h}},
        {p.x - 5, p.y - 2, TextAnchor::RightMiddle, {p.x - 5 - w, p.y - 2 - h / 2, p.x - 5, p.y - 2 + h / 2}},
    };
    for (const Side& side : sides) {
      const EmphasisBox padded{side.box.min_x - kPad, side.box.min_y - kPad, side.box.max_x + kPad,
                               side.box.max_y + kPad};
      if (std::ranges::any_of(taken, [&](const EmphasisBox& t) { return padded.meets(t); })) continue;
      shapes.push_back(TextShape{side.x, side.y, text, kEmphasisYellow, kSize, side.anchor});
      // The padded box is stored and the next label is padded too, so two labels stay at least 2
      // apart, while a label and a dot need only 1.
      taken.push_back(padded);
      break;
    }
  }
}

void emphasis_motion(const WarningEmphasisInput& in, const dezova::AlertInfo& alert, ShapeList& shapes,
                     std::vector<StormArrival>& arrivals) {
  // Written as a negated comparison so that a speed that is not a number is refused too.
  if (!alert.motion || alert.motion->points.empty() || !(alert.motion->kt >= 1)) return;
  const dezova::StormMotion& m = *alert.motion;
  const auto [lon0, lat0] = m.points.front();
  // The reported direction is where the storm comes from, so its path runs the opposite way: 240
  // becomes 420, then 60.
  const double travel = std::fmod(static_cast<double>(m.deg) + 180.0, 360.0);
  ScreenPoint previous = emphasis_project(in, lon0, lat0);
  shapes.push_back(CircleShape{previous.x, previous.y, 4, kEmphasisYellow, 0});
  std::vector<ScreenPoint> dots{previous};
  for (const int minutes : {15, 30, 45, 60}) {
    const double km = m.kt * 1.852 * minutes / 60.0;
    // Each point is reckoned from the start, not from the point before, so errors do not add up.
    // At 30 kt the first lies 30 × 1.852 × 15 / 60 = 13.89 km out.
    const auto [lon, lat] = destination_point(lon0, lat0, travel, km);
    const ScreenPoint p = emphasis_project(in, lon, lat);
    shapes.push_back(PolylineShape{{previous.x, previous.y, p.x, p.y}, kEmphasisYellow, 1.5f, false});
    shapes.push_back(CircleShape{p.x, p.y, 2.5f, kEmphasisYellow, 0});
    dots.push_back(p);
    previous = p;
  }
  if (in.pane->zoom >= 7) emphasis_path_labels(in, dots, shapes);
  // Stricter than the test at the top: at exactly 1 kt the path is drawn but no arrivals are
  // worked out.
  if (!(m.kt > 1)) return;
  for (const Marker& place : in.markers) {
    if (const auto t = storm_arrival_minutes(m.points.front(), travel, m.kt, place.lon, place.lat))
      arrivals.push_back({*t, fmt::format("⚠ {} — {} in {:.0f} min", place.name, alert.event, *t)});
  }
}

bool emphasis_banner_shown(const WarningEmphasisInput& in) {
  return in.active && in.pane->fields_on.contains(GridOverlayKind::Hrrr);
}

struct EmphasisBanner {
  std::string text;
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};

// Centred along the pane's top, under the moment row where the pane shows
// one: the row's last buttons stand at the middle of a narrow pane or of a
// row pushed right of the pill.
EmphasisBanner emphasis_banner_box(const WarningEmphasisInput& in) {
  const std::string valid = in.hrrr_valid ? format_local_time_label(*in.hrrr_valid, in.zone) : "loading…";
  EmphasisBanner b;
  b.text = fmt::format("⚠ FORECAST +{}h — HRRR MODEL, NOT OBSERVED — valid {}", in.hrrr_hour, valid);
  const ScreenPoint size = in.measure ? in.measure(b.text, 13) : ScreenPoint{};
  const float cx = in.rect.min_x + in.rect.width() / 2;
  const float w = size.x + 20, h = size.y + 8;
  // With controls the banner starts 6 below them, but never less than 4 below the pane's top.
  // Without them its middle lies 16 below the top, so a banner 24 high starts at 4.
  b.min_y = in.controls_bottom ? std::max(in.rect.min_y + 4, *in.controls_bottom + 6) : in.rect.min_y + 16 - h / 2;
  b.min_x = cx - w / 2, b.max_x = cx + w / 2, b.max_y = b.min_y + h;
  return b;
}

void emphasis_arrival_list(const WarningEmphasisInput& in, const std::vector<StormArrival>& arrivals,
                           ShapeList& shapes) {
  // Under the row and the banner when they reach down that far.
  float top = in.rect.min_y + 64;
  if (in.controls_bottom) top = std::max(top, *in.controls_bottom + 6);
  if (emphasis_banner_shown(in)) top = std::max(top, emphasis_banner_box(in).max_y + 6);
  float x = in.rect.min_x + 8, y = top;
  // Shows six at most. These are the soonest only because the caller has sorted the arrivals
  // first.
  const std::size_t n = std::min<std::size_t>(arrivals.size(), 6);
  for (std::size_t i = 0; i < n; ++i) {
    const ScreenPoint size = in.measure ? in.measure(arrivals[i].text, 12) : ScreenPoint{};
    // (150, 30, 30) at alpha 210, premultiplied.
    shapes.push_back(RectShape{x, y, x + size.x + 10, y + size.y + 4, {123, 24, 24, 210}, 3, 0});
    shapes.push_back(TextShape{x + 5, y + 2, arrivals[i].text, kEmphasisWhite, 12, TextAnchor::TopLeft});
    // A row's box is the text height plus 4, which leaves a gap of 2 before the next.
    y += 6 + size.y;
  }
}

void emphasis_probsevere(const WarningEmphasisInput& in, ShapeList& shapes) {
  for (const dezova::GeoFeature& f : in.probsevere) {
    // An empty outer ring has no middle, and its count of zero would be the divisor below.
    if (f.rings.empty() || f.rings.front().empty()) continue;
    double lon = 0, lat = 0;
    for (const auto& [x, y] : f.rings.front()) {
      lon += x;
      lat += y;
    }
    const auto count = static_cast<double>(f.rings.front().size());
    // The title stands at the mean of the ring's vertices and is dropped when that point is
    // outside the pane.
    const ScreenPoint p = emphasis_project(in, lon / count, lat / count);
    if (!in.rect.contains(p.x, p.y)) continue;
    const ScreenPoint size = in.measure ? in.measure(f.title, 11) : ScreenPoint{};
    const float w = size.x + 8, h = size.y + 4;
    shapes.push_back(RectShape{p.x - w / 2,
                               p.y - h / 2,
                               p.x + w / 2,
                               p.y + h / 2,
                               {f.stroke[0], f.stroke[1], f.stroke[2], 255},
                               3,
                               0});
    shapes.push_back(TextShape{p.x, p.y, f.title, kEmphasisBlack, 11, TextAnchor::Centre});
  }
}

void emphasis_banner(const WarningEmphasisInput& in, ShapeList& shapes) {
  EmphasisBanner b = emphasis_banner_box(in);
  shapes.push_back(RectShape{b.min_x, b.min_y, b.max_x, b.max_y, {255, 170, 60, 255}, 4, 0});
  shapes.push_back(TextShape{(b.min_x + b.max_x) / 2, (b.min_y + b.max_y) / 2, std::move(b.text), kEmphasisBlack, 13,
                             TextAnchor::Centre});
}

}  // namespace

std::optional<double> storm_arrival_minutes(const dezova::GeoPoint& origin, double travel_deg,
                                            double speed_kt, double place_lon, double place_lat) {
  // The origin is a longitude and latitude pair, so second is the latitude.
  const double km = haversine_km(origin.second, origin.first, place_lat, place_lon);
  const double bearing = initial_bearing_deg(origin.second, origin.first, place_lat, place_lon);
  double delta = std::abs(bearing - travel_deg);
  // Takes the shorter way round the compass: a bearing of 350 and a travel of 10 differ by 340,
  // which becomes 20.
  if (delta > 180) delta = 360 - delta;
  if (!(delta <= 22.5)) return std::nullopt;
  // Counts only the distance along the path. A place 40 km away and 20° off it is 37.6 km along,
  // which at 30 kt takes about 41 minutes.
  const double minutes = km * std::cos(delta * kEmphasisRad) / (speed_kt * base::kKmPerNauticalMile) * 60.0;
  // The negated test also drops the infinite or undefined result of a zero speed.
  if (!(minutes >= 0 && minutes <= 90)) return std::nullopt;
  return minutes;
}

double pulse_steps_per_second(const PulseConditions& c) {
  // Zero stops the pulse; pulse_width then answers with a steady 3.
  if (!c.focused || c.minimised || c.motion_reduced) return 0;
  return c.battery_saver ? 2 : 10;
}

float pulse_width(double time_seconds, double steps_per_second) {
  if (!(steps_per_second > 0) || !std::isfinite(time_seconds)) return 3;
  // Whole steps keep the width constant between two steps, so extra redraws in between look the
  // same.
  const double steps = std::floor(time_seconds * steps_per_second);
  // At least four steps a breath: a slow rate breathes more slowly.
  const double per_period = std::max(4.0, std::round(kPulsePeriodSeconds * steps_per_second));
  const double phase = std::fmod(steps, per_period) / per_period;
  // Swings between 2 and 4, starting at the thinnest: with four steps a breath the widths are 2,
  // 3, 4, 3.
  return static_cast<float>(3 - std::cos(2 * std::numbers::pi * phase));
}

WarningEmphasisView warning_emphasis_view(const WarningEmphasisInput& in) {
  WarningEmphasisView view;
  if (in.pane == nullptr) return view;
  if (in.alerts_on) {
    const float width = pulse_width(in.time_seconds, in.pulse_steps_per_second);
    for (const dezova::GeoFeature& f : in.warnings) {
      if (!f.alert) continue;
      if (emphasis_outline_wanted(in, f)) {
        for (const dezova::Ring& ring : f.rings) {
          PolylineShape line{{}, kEmphasisRed, width, false};
          for (const auto& [lon, lat] : ring) {
            const ScreenPoint p = emphasis_project(in, lon, lat);
            line.points.insert(line.points.end(), {p.x, p.y});
          }
          view.shapes.push_back(std::move(line));
        }
        view.pulse = true;
        // The time left until the width changes: at 12.34 s and 10 steps a second the next step is
        // due at 12.4, so 0.06 s. With the pulse stopped this is not set, though the pulse flag
        // is.
        if (in.pulse_steps_per_second > 0 && std::isfinite(in.time_seconds))
          view.next_step_in =
              (std::floor(in.time_seconds * in.pulse_steps_per_second) + 1) / in.pulse_steps_per_second -
              in.time_seconds;
      }
      // Runs even when the outline is not wanted, so a warning out of view can still add its path
      // and arrivals.
      emphasis_motion(in, *f.alert, view.shapes, view.arrivals);
    }
    // Stable, so arrivals at equal times keep the order of the warnings and then of the places.
    // The view returns them all, while only the active pane lists them.
    std::stable_sort(view.arrivals.begin(), view.arrivals.end(),
                     [](const StormArrival& a, const StormArrival& b) { return a.minutes < b.minutes; });
    if (in.active) emphasis_arrival_list(in, view.arrivals, view.shapes);
  }
  if (in.probsevere_on) emphasis_probsevere(in, view.shapes);
  // Added last, so it follows the other shapes in the list; like the storm titles, it does not
  // depend on the alerts being on.
  if (emphasis_banner_shown(in)) emphasis_banner(in, view.shapes);
  return view;
}

}  // namespace gustline
