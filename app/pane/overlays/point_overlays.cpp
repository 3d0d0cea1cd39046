/*
 * Turns point data such as reports, stations, cameras and damage tracks into shapes in pane
 * coordinates, with hover boxes for some of them. point_overlay_view runs one section per kind in
 * a fixed order, and each section appends to the same view, so a later kind lies over an earlier
 * one. Sections with a switch return at once when it is off, and a mark whose centre projects
 * outside the pane is dropped. Most sections are then faded by their own strength, which relies on
 * shapes being appended and never reordered.
 */
#include "app/pane/overlays/point_overlays.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "app/pane/plot_order.hpp"
#include "app/pane/time_labels.hpp"
#include "app/tasks/sounding_tasks.hpp"
#include "dezova/features/geo_feature.hpp"
#include "dezova/features/polygon_distance.hpp"

namespace gustline {

namespace {

constexpr std::string_view kPointDash = "—";

ShapeColour point_black(std::uint8_t alpha) {
  return {0, 0, 0, alpha};
}

// A square hit area reaching `half` to each side of the mark, edges included. Without hover or a
// pointer position nothing is hit.
bool point_inside(const PointOverlayInput& in, const ScreenPoint& p, float half) {
  return in.hovered && in.pointer && in.pointer->x >= p.x - half && in.pointer->x <= p.x + half &&
         in.pointer->y >= p.y - half && in.pointer->y <= p.y + half;
}

// The test is on the projected centre alone, so a mark's size plays no part in whether it is kept.
std::optional<ScreenPoint> point_on_screen(const PointOverlayInput& in, double lon, double lat) {
  const ScreenPoint p = project_to_screen(*in.pane, in.rect, lon, lat);
  if (!in.rect.contains(p.x, p.y)) return std::nullopt;
  return p;
}

// The fill goes in before the ring, so the ring stays visible over the disc's edge.
void point_disc(ShapeList& out, const ScreenPoint& p, float radius, ShapeColour fill, ShapeColour ring,
                float ring_width) {
  out.push_back(CircleShape{p.x, p.y, radius, fill, 0});
  out.push_back(CircleShape{p.x, p.y, radius, ring, ring_width});
}

// A filled convex polygon with its outline.
void point_polygon(ShapeList& out, std::initializer_list<ScreenPoint> corners, ShapeColour fill,
                   ShapeColour outline) {
  ShapeMesh mesh;
  PolylineShape line{{}, outline, 1.0f, true};
  for (const ScreenPoint& c : corners) {
    mesh.vertices.push_back({c.x, c.y, 0, 0, fill});
    line.points.insert(line.points.end(), {c.x, c.y});
  }
  // A fan from the first corner: four corners give triangles 0-1-2 and 0-2-3, so the corners must
  // be passed in order round the shape. Writing i + 1 < size, not i < size - 1, keeps an empty
  // list from wrapping round.
  for (std::uint32_t i = 1; i + 1 < mesh.vertices.size(); ++i) mesh.indices.insert(mesh.indices.end(), {0, i, i + 1});
  out.push_back(std::move(mesh));
  out.push_back(std::move(line));
}

// A missing or non-finite reading becomes a bare dash without its unit; 63.4 with "kt" and no
// decimals reads "63 kt".
std::string point_value(const std::optional<float>& v, std::string_view unit, int decimals) {
  if (!v || !std::isfinite(*v)) return std::string(kPointDash);
  return fmt::format("{:.{}f} {}", *v, decimals, unit);
}

void point_storm_reports(const PointOverlayInput& in, PointOverlayView& view) {
  if (!in.storm_reports_on) return;
  for (const dezova::StormReport& r : in.storm_reports) {
    const auto p = point_on_screen(in, r.lon, r.lat);
    if (!p) continue;
    // A diamond, its corners listed in turn from the top as the fan in point_polygon needs.
    point_polygon(view.shapes, {{p->x, p->y - 4}, {p->x + 4, p->y}, {p->x, p->y + 4}, {p->x - 4, p->y}},
                  storm_report_colour(r.category), point_black(160));
  }
}

void point_air_quality(const PointOverlayInput& in, PointOverlayView& view) {
  if (!in.aqi_on) return;
  for (const dezova::AirQualityObs& a : in.air_quality) {
    const auto p = point_on_screen(in, a.lon, a.lat);
    if (!p) continue;
    const ShapeColour colour = aqi_category_colour(a.category);
    point_disc(view.shapes, *p, 4, colour, point_black(160), 1);
    view.shapes.push_back(TextShape{p->x + 6, p->y, fmt::format("{}", a.aqi), colour, 11, TextAnchor::LeftMiddle});
  }
}

void point_fires(const PointOverlayInput& in, PointOverlayView& view) {
  if (!in.fires_on) return;
  for (const dezova::WildfireIncident& f : in.fires) {
    if (const auto p = point_on_screen(in, f.lon, f.lat))
      point_disc(view.shapes, *p, 4, {235, 110, 40, 255}, point_black(160), 1);
  }
}

// The hover square reaches 5 from the centre, twice the dot's radius, so such a small dot can
// still be pointed at.
void point_recon(const PointOverlayInput& in, PointOverlayView& view) {
  if (!in.recon_on) return;
  for (const dezova::ReconObservation& r : in.recon) {
    const auto p = point_on_screen(in, r.lon, r.lat);
    if (!p) continue;
    view.shapes.push_back(CircleShape{p->x, p->y, 2.5f, recon_wind_colour(r), 0});
    if (point_inside(in, *p, 5))
      view.hovers.push_back({p->x - 5, p->y - 5, p->x + 5, p->y + 5,
                             fmt::format("{} — flight level {}, surface {}\n{}", r.mission,
                                         point_value(r.wind_kt, "kt", 0), point_value(r.sfmr_wind_kt, "kt", 0),
                                         point_value(r.pressure_hpa, "mb", 1))});
  }
}

void point_pireps(const PointOverlayInput& in, PointOverlayView& view) {
  if (!in.pireps_on) return;
  for (const dezova::PirepReport& r : in.pireps) {
    const auto p = point_on_screen(in, r.lon, r.lat);
    if (!p) continue;
    // Urgency is asked first, so an urgent report is red with or without a summary; of the rest,
    // those with a summary are amber and those without are grey.
    const ShapeColour fill = r.urgent              ? ShapeColour{235, 70, 70, 255}
                             : !r.summary.empty() ? ShapeColour{240, 190, 50, 255}
                                                  : ShapeColour{150, 165, 185, 255};
    point_polygon(view.shapes, {{p->x, p->y - 5}, {p->x + 5, p->y + 4}, {p->x - 5, p->y + 4}}, fill,
                  point_black(160));
    if (point_inside(in, *p, 8)) {
      const std::string altitude = r.altitude_ft ? fmt::format("{} ft", *r.altitude_ft) : std::string(kPointDash);
      view.hovers.push_back({p->x - 8, p->y - 8, p->x + 8, p->y + 8,
                             fmt::format("{}  {}\n{}\n{}", altitude, r.aircraft, r.summary, r.raw_text)});
    }
  }
}

struct PointMpingStyle {
  ShapeColour colour;
  std::string_view letter;
};
// Indexed by the report category's numeric value, so the order here must follow that enum. The
// last entry also serves values past the table.
constexpr PointMpingStyle kPointMping[] = {
    {{60, 190, 90, 255}, "R"},    {{120, 190, 245, 255}, "S"}, {{220, 130, 240, 255}, "IP"},
    {{235, 70, 70, 255}, "ZR"},   {{250, 220, 80, 255}, "A"},  {{200, 160, 120, 255}, "M"},
    {{150, 150, 150, 255}, "—"},
};

void point_mping(const PointOverlayInput& in, PointOverlayView& view) {
  if (!in.mping_on) return;
  for (const dezova::MpingReport& r : in.mping) {
    const auto p = point_on_screen(in, r.lon, r.lat);
    if (!p) continue;
    // 6 is the last index of kPointMping and has to change along with the table's length.
    const auto& style = kPointMping[std::min<std::size_t>(static_cast<std::size_t>(r.category), 6)];
    point_disc(view.shapes, *p, 5, style.colour, {0, 0, 0, 255}, 1);
    view.shapes.push_back(
        TextShape{p->x, p->y, std::string(style.letter), {0, 0, 0, 255}, 8, TextAnchor::Centre});
    if (point_inside(in, *p, 7))
      view.hovers.push_back(
          {p->x - 7, p->y - 7, p->x + 7, p->y + 7,
           r.description + "\n" +
               format_local_time_label(std::chrono::floor<std::chrono::seconds>(r.time), in.zone)});
  }
}

// Stops at the first warning whose polygon lies at distance 0 from the point, which counts as
// being in it. The cursor carries the place in the list from one call to the next and has to start
// at 0 to cover the whole span.
bool point_in_severe_warning(std::span<const dezova::GeoFeature> warnings, double lon, double lat) {
  std::size_t cursor = 0;
  while (const dezova::GeoFeature* w = next_severe_warning(warnings, cursor))
    if (dezova::distance_to_polygon(w->rings, lon, lat) == 0) return true;
  return false;
}

void point_webcams(const PointOverlayInput& in, PointOverlayView& view) {
  if (!in.webcams_on) return;
  constexpr ShapeColour kCamera{110, 180, 240, 255};
  for (const dezova::WebcamSite& c : in.webcams) {
    const auto p = point_on_screen(in, c.lon, c.lat);
    if (!p) continue;
    point_disc(view.shapes, *p, 4, kCamera, point_black(170), 1);
    // Asked after the on-screen check, because it may measure the distance to each severe warning
    // for this one camera. The ring's radius of 7 leaves a gap round the disc of 4.
    if (point_in_severe_warning(in.warnings, c.lon, c.lat))
      view.shapes.push_back(CircleShape{p->x, p->y, 7, {255, 120, 60, 255}, 1.5f});
    if (in.pane->zoom >= 8)
      view.shapes.push_back(TextShape{p->x + 6, p->y - 5, c.name, kCamera, 10, TextAnchor::LeftBottom});
  }
}

void point_stations(const PointOverlayInput& in, PointOverlayView& view) {
  if (!in.stations_on) return;
  for (const dezova::StationObs& s : in.stations) {
    const auto p = point_on_screen(in, s.lon, s.lat);
    if (!p) continue;
    const ShapeColour fill = station_temperature_colour(s.temperature_c);
    const bool plain = s.source == dezova::StationSource::Metar;
    // METAR stations are discs and other sources squares; their labels below go to opposite sides,
    // right for discs and left for squares.
    if (plain) {
      point_disc(view.shapes, *p, 5, fill, point_black(180), 1);
    } else {
      view.shapes.push_back(RectShape{p->x - 4.5f, p->y - 4.5f, p->x + 4.5f, p->y + 4.5f, fill, 1, 0});
      view.shapes.push_back(RectShape{p->x - 4.5f, p->y - 4.5f, p->x + 4.5f, p->y + 4.5f, point_black(180), 1, 1});
    }
    if (in.pane->zoom < 8) continue;
    std::string label = s.name;
    // The name is the fallback label, replaced when there is a finite temperature. The reading is
    // in Celsius and converted for display: 20 gives "68°F".
    if (s.temperature_c && std::isfinite(*s.temperature_c)) {
      label = in.temp_unit == TempUnit::Celsius ? fmt::format("{:.0f}°C", *s.temperature_c)
                                                : fmt::format("{:.0f}°F", *s.temperature_c * 9 / 5 + 32);
    }
    view.shapes.push_back(plain ? TextShape{p->x + 7, p->y, label, {230, 230, 230, 255}, 10, TextAnchor::LeftMiddle}
                                : TextShape{p->x - 7, p->y, label, {230, 230, 230, 255}, 10, TextAnchor::RightMiddle});
  }
}

void point_damage(const PointOverlayInput& in, PointOverlayView& view) {
  if (!in.damage_on || in.damage == nullptr) return;
  for (const dezova::DamageTrack& t : in.damage->tracks) {
    // A single point makes no line.
    if (t.points.size() < 2) continue;
    const ShapeColour c = damage_rating_colour(t.efscale);
    // Every channel of the premultiplied colour at 90 %, alpha too.
    const auto dim = [](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * 0.9)); };
    PolylineShape line{{}, {dim(c.r), dim(c.g), dim(c.b), dim(c.a)}, 2.5f, false};
    // Track points are projected without the on-screen check, since dropping the outside ones
    // would bend or break a track that crosses the pane's edge.
    for (const auto& [lon, lat] : t.points) {
      const ScreenPoint p = project_to_screen(*in.pane, in.rect, lon, lat);
      line.points.insert(line.points.end(), {p.x, p.y});
    }
    view.shapes.push_back(std::move(line));
  }
  // Drawn after the tracks, so the survey points lie on top of their lines.
  for (const dezova::DamagePoint& d : in.damage->points) {
    if (const auto p = point_on_screen(in, d.lon, d.lat))
      point_disc(view.shapes, *p, 3.5f, damage_rating_colour(d.efscale), point_black(180), 1);
  }
}

// No switch is read here: an empty list is what draws nothing. Green marks a report that was
// warned, red one that was not.
void point_verification(const PointOverlayInput& in, PointOverlayView& view) {
  for (const dezova::VerificationStormReport& r : in.verification) {
    if (const auto p = point_on_screen(in, r.lon, r.lat))
      point_disc(view.shapes, *p, 4, r.warned ? ShapeColour{120, 220, 140, 255} : ShapeColour{230, 70, 70, 255},
                 point_black(180), 1);
  }
}

void point_upper_air(const PointOverlayInput& in, PointOverlayView& view) {
  if (!in.sounding_tool) return;
  constexpr ShapeColour kUpperAir{150, 200, 255, 255};
  for (const UpperAirStation& s : in.upper_air) {
    const auto p = point_on_screen(in, s.longitude, s.latitude);
    if (!p) continue;
    view.shapes.push_back(CircleShape{p->x, p->y, 4, kUpperAir, 1.5f});
    if (in.pane->zoom < 6) continue;
    // Keeps the part before the first comma, so "Town, ST" reads "Town". Without a comma, find
    // returns npos and substr keeps the whole name.
    const std::string_view name = s.name.substr(0, s.name.find(','));
    if (!name.empty())
      view.shapes.push_back(TextShape{p->x + 6, p->y, std::string(name), kUpperAir, 10, TextAnchor::LeftMiddle});
  }
}

}  // namespace

// The switch has no default, which lets a compiler warn when a new kind is added; Other leaves it
// for the grey below.
ShapeColour storm_report_colour(dezova::StormReportKind kind) {
  switch (kind) {
    case dezova::StormReportKind::Tornado: return {230, 40, 40, 255};
    case dezova::StormReportKind::Wind: return {70, 130, 240, 255};
    case dezova::StormReportKind::Hail: return {70, 210, 110, 255};
    case dezova::StormReportKind::Flood: return {0, 150, 90, 255};
    case dezova::StormReportKind::Other: break;
  }
  return {180, 180, 180, 255};
}

// Values outside 1 to 5, 0 included, take the darkest colour.
ShapeColour aqi_category_colour(std::uint8_t category) {
  switch (category) {
    case 1: return {0, 228, 0, 255};
    case 2: return {255, 255, 0, 255};
    case 3: return {255, 126, 0, 255};
    case 4: return {255, 0, 0, 255};
    case 5: return {143, 63, 151, 255};
    default: return {126, 0, 35, 255};
  }
}

// The surface wind decides when there is one, and the flight-level wind is the fallback. Each
// limit belongs to the class above it: 63 kt is still in the first coloured class, 64 kt is in the
// next.
ShapeColour recon_wind_colour(const dezova::ReconObservation& obs) {
  const std::optional<float> wind = obs.sfmr_wind_kt ? obs.sfmr_wind_kt : obs.wind_kt;
  // NaN fails every comparison below and stays in the lowest class.
  if (!wind || !(*wind >= 34)) return {150, 150, 160, 255};
  if (*wind < 64) return {70, 200, 220, 255};
  if (*wind < 83) return {240, 230, 90, 255};
  if (*wind < 96) return {240, 160, 50, 255};
  if (*wind < 113) return {230, 60, 60, 255};
  if (*wind < 137) return {220, 60, 200, 255};
  return {180, 80, 240, 255};
}

// Text that does not parse as a rating is grey, and a rating above 5 takes the last colour.
ShapeColour damage_rating_colour(std::string_view rating) {
  constexpr ShapeColour kRatings[] = {{120, 200, 120, 255}, {240, 220, 80, 255}, {245, 165, 50, 255},
                                      {240, 100, 50, 255},  {225, 45, 45, 255},  {200, 60, 200, 255}};
  const auto ef = dezova::parse_ef_rating(rating);
  if (!ef) return {160, 160, 165, 255};
  return kRatings[std::min<std::size_t>(*ef, 5)];
}

// Runs from blue at 0 °C and below to red at 38 °C and above. At 19 °C the share is 0.5, so k is
// 127 and the colour is {127, 90, 128}. Non-finite values are turned away first, because
// converting NaN to an integer is undefined.
ShapeColour station_temperature_colour(std::optional<float> temp_c) {
  if (!temp_c || !std::isfinite(*temp_c)) return {150, 150, 150, 255};
  const auto k = static_cast<std::uint8_t>(std::min(std::max(*temp_c / 38.0f, 0.0f), 1.0f) * 255);
  return {k, 90, static_cast<std::uint8_t>(255 - k), 255};
}

PointOverlayView point_overlay_view(const PointOverlayInput& in) {
  PointOverlayView view;
  // The sections dereference the pane without checking it, so this has to come before them.
  if (in.pane == nullptr) return view;
  const auto layer = [&](float strength, void (*section)(const PointOverlayInput&, PointOverlayView&)) {
    // The count before the section runs marks where its own shapes begin, so the fade leaves those
    // of earlier layers alone. A section that is switched off adds none, and the range is empty.
    const std::size_t from = view.shapes.size();
    section(in, view);
    fade_shapes(view.shapes, from, strength);
  };
  const PointStrengths& s = in.strength;
  // The call order is the drawing order: moving a line changes which marks cover which, and the
  // order in which hovers are listed.
  layer(s.storm_reports, point_storm_reports);
  layer(s.air_quality, point_air_quality);
  layer(s.fires, point_fires);
  layer(s.recon, point_recon);
  layer(s.pireps, point_pireps);
  layer(s.mping, point_mping);
  layer(s.webcams, point_webcams);
  layer(s.stations, point_stations);
  layer(s.damage, point_damage);
  // These last two have no strength setting, so they are called directly and keep their full
  // colours.
  point_verification(in, view);
  point_upper_air(in, view);
  return view;
}

}  // namespace gustline
