/*
 * Answers a map click with a single value describing what lies under it. The layer list's order is
 * turned into an order of targets, and these are asked one by one until one has an answer. Point
 * marks are tested by their distance on the screen, while feature areas are tested in longitude
 * and latitude, with warnings also caught near their drawn outline. Nothing here changes state
 * beyond caching the order, so the caller applies the result.
 */
#include "app/pane/map_pick.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <set>

#include "app/pane/overlays/pane_layer_switches.hpp"
#include "app/pane/overlays/point_overlays.hpp"
#include "app/pane/time_labels.hpp"
#include "dezova/features/polygon.hpp"

namespace gustline {

namespace {

// Squared screen distances: storms and cells 14 points, the rest 12.
constexpr float kPickWide2 = 196.0f;
constexpr float kPickNarrow2 = 144.0f;

// Returns the first item in list order within the radius, not the nearest one, so the order of the
// input decides between crowded marks. The comparison is between squares and needs no root: an
// offset of (10, 7) gives 149, a hit at 196 but a miss at 144.
template <class T>
std::optional<std::size_t> pick_first_within(const InterrogateInput& in, std::span<const T> items, float r2) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ScreenPoint p = project_to_screen(*in.pane, in.rect, items[i].lon, items[i].lat);
    const float dx = p.x - in.click.x, dy = p.y - in.click.y;
    if (dx * dx + dy * dy <= r2) return i;  // NaN never qualifies
  }
  return std::nullopt;
}

std::array<std::uint8_t, 4> pick_colour(ShapeColour c) {
  return {c.r, c.g, c.b, c.a};
}

constexpr std::string_view kPickReportKinds[] = {"Tornado", "Wind", "Hail", "Flood", "Storm"};

FeatureDetail pick_air_quality(const dezova::AirQualityObs& a) {
  return {fmt::format("AQI {} — {}", a.aqi, aqi_category_name(a.category)), a.site_name + "\n" + a.parameter,
          std::nullopt, std::nullopt, std::nullopt, pick_colour(aqi_category_colour(a.category))};
}

FeatureDetail pick_fire(const dezova::WildfireIncident& f) {
  const std::string size = f.size_acres ? fmt::format("{:.0f} acres", *f.size_acres) : "size not reported";
  const std::string contained =
      f.percent_contained ? fmt::format("{:.0f}% contained", *f.percent_contained) : "containment not reported";
  return {f.name + " Fire", size + "\n" + contained, std::nullopt, std::nullopt, std::nullopt, {235, 110, 40, 255}};
}

FeatureDetail pick_report(const dezova::StormReport& r) {
  // Any category past the table's end is shown as the last kind, which keeps the index in range.
  const std::string_view kind = kPickReportKinds[std::min<std::size_t>(static_cast<std::size_t>(r.category), 4)];
  return {fmt::format("{} Report — {}", kind, r.magnitude),
          fmt::format("{}, {}\nCounty: {}\nTime: {}Z\n\n{}", r.city, r.state, r.county, r.time, r.remark),
          std::nullopt, std::nullopt, std::nullopt, pick_colour(storm_report_colour(r.category))};
}

FeatureDetail pick_cell(const dezova::StormCell& c, VelocityUnit units) {
  constexpr std::array<std::uint8_t, 4> kCategories[] = {
      {255, 235, 60, 255}, {80, 220, 120, 255}, {255, 70, 70, 255}, {40, 112, 236, 255}};
  return {c.id, storm_cell_detail_text(c, units), std::nullopt, std::nullopt, std::nullopt,
          kCategories[std::min<std::size_t>(c.origin, 3)]};
}

// A warning's outline is drawn up to 4 points wide about its edge: a click
// this near the edge outside it lands on what the user sees of it.
constexpr float kWarningOutlineReach = 2.5f;

// Projects the point onto the segment and measures to the nearest place on it. For p (5, 3) and a
// segment from (0, 0) to (10, 0), t is 0.5 and the result is 9. Clamping t makes points beyond an
// end measure to that end.
float squared_distance_to_segment(ScreenPoint p, ScreenPoint a, ScreenPoint b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len2 = dx * dx + dy * dy;
  // A segment of no length, such as a ring's repeated closing point, would divide by zero; t = 0
  // measures to that point instead.
  float t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0f, 1.0f);
  const float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return ex * ex + ey * ey;
}

bool outline_near_click(const InterrogateInput& in, const dezova::GeoFeature& f) {
  constexpr float kReach2 = kWarningOutlineReach * kWarningOutlineReach;
  for (const dezova::Ring& ring : f.rings) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const auto& [alon, alat] = ring[i];
      // The index wraps, so the last point joins the first whether or not the ring repeats it. An
      // empty ring never enters the loop, so the modulo never sees zero.
      const auto& [blon, blat] = ring[(i + 1) % ring.size()];
      const ScreenPoint a = project_to_screen(*in.pane, in.rect, alon, alat);
      const ScreenPoint b = project_to_screen(*in.pane, in.rect, blon, blat);
      if (squared_distance_to_segment(in.click, a, b) <= kReach2) return true;  // NaN never qualifies
    }
  }
  return false;
}

interrogate_pick::Features pick_features(const InterrogateInput& in) {
  interrogate_pick::Features out;
  if (in.features == nullptr) return out;
  const LonLatPoint at = screen_to_lonlat(*in.pane, in.rect, in.click.x, in.click.y);
  // The result holds pointers into the input's feature list, which is why the search below can
  // compare addresses to avoid adding a feature twice.
  auto under = dezova::features_at_point(*in.features, at.lon, at.lat);
  // Warnings whose drawn outline the click is on, after those it is inside.
  for (const dezova::GeoFeature& f : *in.features)
    if (f.alert && std::ranges::find(under, &f) == under.end() && outline_near_click(in, f)) under.push_back(&f);
  // Several features can carry the same alert id; the first one met supplies the alert and its
  // colour. Features containing the click come before those near it, so they win.
  std::set<std::string, std::less<>> taken;
  for (const dezova::GeoFeature* f : under) {
    if (!f->alert || !taken.insert(f->alert->id).second) continue;
    out.alerts.push_back({*f->alert, f->stroke});
  }
  // The popup is a fallback only: one warning at the point suppresses the details of the plain
  // features there.
  if (out.alerts.empty() && !under.empty())
    out.detail = FeatureDetail{under.front()->title, under.front()->detail, std::nullopt, std::nullopt, std::nullopt,
                               under.front()->stroke};
  return out;
}

}  // namespace

std::string_view aqi_category_name(std::uint8_t category) {
  constexpr std::string_view kNames[] = {"Good", "Moderate", "Unhealthy for sensitive groups", "Unhealthy",
                                         "Very unhealthy"};
  // Categories count from 1, so 1 reads the first name and 5 the last; the range test also guards
  // the subtraction against 0.
  return category >= 1 && category <= 5 ? kNames[category - 1] : "Hazardous";
}

namespace {

// The features' areas are the renderer's, drawn under every layer: their
// line is the list's first, which names the areas' switches.
constexpr InterrogateMark kInterrogateMarks[] = {
    {InterrogateTarget::TropicalStorm, OverlayKind::Tropical}, {InterrogateTarget::AirQuality, OverlayKind::Aqi},
    {InterrogateTarget::Fire, OverlayKind::Fires},             {InterrogateTarget::StormReport, OverlayKind::StormReports},
    {InterrogateTarget::StormCell, OverlayKind::Cells},        {InterrogateTarget::Features, OverlayKind::Mds},
};

// Asks one target alone. A layer that is switched off, or has no mark near enough, ends in an
// empty optional, which tells the caller to go on to the next target.
std::optional<InterrogatePick> pick_target(const InterrogateInput& in, InterrogateTarget target) {
  using T = InterrogateTarget;
  switch (target) {
    case T::TropicalStorm:
      if (in.tropical_on)
        if (const auto i = pick_first_within(in, in.storms, kPickWide2))
          return interrogate_pick::TropicalStorm{in.storms[*i].id};
      break;
    case T::AirQuality:
      if (in.aqi_on)
        if (const auto i = pick_first_within(in, in.air_quality, kPickNarrow2))
          return interrogate_pick::PointPopup{pick_air_quality(in.air_quality[*i])};
      break;
    case T::Fire:
      if (in.fires_on)
        if (const auto i = pick_first_within(in, in.fires, kPickNarrow2))
          return interrogate_pick::PointPopup{pick_fire(in.fires[*i])};
      break;
    case T::StormReport:
      if (in.storm_reports_on)
        if (const auto i = pick_first_within(in, in.storm_reports, kPickNarrow2))
          return interrogate_pick::PointPopup{pick_report(in.storm_reports[*i])};
      break;
    case T::StormCell:
      if (in.cells_pickable)
        if (const auto i = pick_first_within(in, in.cells, kPickWide2)) {
          // The card carries an index into the input's cells, so it is meaningful only against
          // that same list. Cells without a storm id get their text built here instead.
          if (!in.cells[*i].storm_id.empty()) return interrogate_pick::CellCard{*i};
          return interrogate_pick::CellPopup{pick_cell(in.cells[*i], in.units)};
        }
      break;
    case T::Features:
      // An empty result is not returned as a hit, since that would stop the search before any
      // targets still to be asked.
      if (interrogate_pick::Features f = pick_features(in); !f.alerts.empty() || f.detail) return f;
      break;
  }
  return std::nullopt;
}

}  // namespace

// Sorts by line number, highest first. With lines {Aqi}, {Fires} and marks for Aqi, Fires and
// Cells, the numbers are 0, 1 and -1, giving Fire, AirQuality, StormCell.
std::vector<InterrogateTarget> interrogate_order(std::span<const std::vector<OverlayKind>> lines,
                                                 std::span<const InterrogateMark> marks) {
  const auto line_of = [&](OverlayKind k) {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (std::ranges::find(lines[i], k) != lines[i].end()) return static_cast<std::ptrdiff_t>(i);
    // Below every real line number, so an unlisted switch sorts last.
    return std::ptrdiff_t{-1};
  };
  std::vector<InterrogateMark> sorted(marks.begin(), marks.end());
  // Stability is what keeps marks sharing a line in their given order.
  std::ranges::stable_sort(sorted, std::greater<>{}, [&](const InterrogateMark& m) { return line_of(m.drawn_under); });
  std::vector<InterrogateTarget> out;
  for (const InterrogateMark& m : sorted) out.push_back(m.target);
  return out;
}

std::span<const InterrogateTarget> map_interrogate_order() {
  // Built on the first call and kept for the life of the program, so the returned span stays valid
  // and a click does not sort again.
  static const std::vector<InterrogateTarget> order = interrogate_order(pane_list_lines(), kInterrogateMarks);
  return order;
}

InterrogatePick pick_under_click(const InterrogateInput& in, std::span<const InterrogateTarget> order) {
  // The pane is dereferenced by every projection further down, so this is the one place that
  // guards it.
  if (in.pane == nullptr) return interrogate_pick::Features{};
  for (const InterrogateTarget target : order)
    if (std::optional<InterrogatePick> pick = pick_target(in, target)) return std::move(*pick);
  return interrogate_pick::Features{};
}

InterrogatePick pick_under_click(const InterrogateInput& in) {
  return pick_under_click(in, map_interrogate_order());
}

}  // namespace gustline
