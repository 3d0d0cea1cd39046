/*
 * Turns surface weather reports into the shapes and hover texts of one pane. The reports are first
 * put in order, then each one in view claims a box in the shared label register; a refused claim
 * drops the whole plot, so an earlier entry wins the space. Detail grows with zoom: nothing below
 * 6, the ring and wind barb from 6, the figures from 7. The fade comes last, over the finished
 * shapes.
 */
#include "app/pane/overlays/station_plots.hpp"

#include <fmt/format.h>

#include <cmath>

#include "app/pane/pane.hpp"
#include "app/pane/plot_order.hpp"
#include "dezova/feeds/observations/wind_barb.hpp"

namespace gustline {

// The match is exact; an empty or unknown category gets grey.
ShapeColour flight_category_colour(std::string_view category) {
  if (category == "VFR") return {60, 200, 90, 255};
  if (category == "MVFR") return {80, 150, 240, 255};
  if (category == "IFR") return {230, 60, 60, 255};
  if (category == "LIFR") return {220, 60, 200, 255};
  return {180, 180, 180, 255};
}

StationPlotView station_plot_view(const StationPlotInput& in, LabelRegister& labels) {
  StationPlotView view;
  if (in.pane == nullptr || !in.metar_on || in.pane->zoom < 6) return view;
  // Each entry keeps its report's index, so sorting leaves the span untouched and the loop can
  // still find the full report.
  std::vector<StationPlotEntry> order;
  order.reserve(in.stations.size());
  for (std::size_t i = 0; i < in.stations.size(); ++i)
    order.push_back({in.stations[i].station, in.stations[i].wind_speed, i});
  order_station_plots(order, labels);
  // Reports hold Celsius, so only Fahrenheit converts: 20 becomes 68.
  const auto degrees = [&](float c) {
    return in.temp_unit == TempUnit::Celsius ? c : c * 9.0f / 5.0f + 32.0f;
  };
  for (const StationPlotEntry& entry : order) {
    const dezova::MetarObs& s = in.stations[entry.index];
    const ScreenPoint p = project_to_screen(*in.pane, in.rect, s.lon, s.lat);
    // Tested before the claim, so a station outside the pane takes no label space from one inside.
    if (!in.rect.contains(p.x, p.y)) continue;
    if (!register_label_box(labels, label_id(s.station), LabelBox{p.x - 22, p.y - 17, p.x + 22, p.y + 17}, 2))
      continue;
    const ShapeColour colour = flight_category_colour(s.flight_category);
    view.shapes.push_back(CircleShape{p.x, p.y, 3, colour, 1.5f});
    // Without a direction the barb cannot be turned, so the ring stands alone.
    if (s.wind_dir) {
      const double a = *s.wind_dir * 0.017453292519943295;
      const auto ca = static_cast<float>(std::cos(a)), sa = static_cast<float>(std::sin(a));
      for (const auto& [u0, v0, u1, v1] : dezova::wind_barb_segments(s.wind_speed)) {
        // Turns the segment clockwise from north and flips v, as screen y grows downwards. The
        // point (0, 1) lands 22 above the station for a wind from 0° and 22 to its right for 90°,
        // so it points to where the wind comes from.
        view.shapes.push_back(PolylineShape{{p.x + 22 * (u0 * ca + v0 * sa), p.y + 22 * (u0 * sa - v0 * ca),
                                             p.x + 22 * (u1 * ca + v1 * sa), p.y + 22 * (u1 * sa - v1 * ca)},
                                            colour,
                                            1.3f,
                                            false});
      }
    }
    if (in.pane->zoom >= 7) {
      if (s.temperature)
        view.shapes.push_back(TextShape{p.x - 6,
                                        p.y - 6,
                                        fmt::format("{:.0f}", degrees(*s.temperature)),
                                        {240, 90, 90, 255},
                                        11,
                                        TextAnchor::RightBottom});
      if (s.dewpoint)
        view.shapes.push_back(TextShape{p.x - 6,
                                        p.y + 6,
                                        fmt::format("{:.0f}", degrees(*s.dewpoint)),
                                        {90, 220, 120, 255},
                                        11,
                                        TextAnchor::RightTop});
      // The period is optional: "4.2ft 8s" with it, "4.2ft" without.
      if (s.wave_height_ft) {
        const std::string period = s.wave_period_s ? fmt::format(" {:.0f}s", *s.wave_period_s) : "";
        view.shapes.push_back(TextShape{p.x,
                                        p.y + 9,
                                        fmt::format("{:.1f}ft{}", *s.wave_height_ft, period),
                                        {120, 200, 230, 255},
                                        10,
                                        TextAnchor::CentreTop});
      }
    }
    const bool over =
        in.hovered && in.pointer && std::abs(in.pointer->x - p.x) <= 8 && std::abs(in.pointer->y - p.y) <= 8;
    if (over && !s.raw_text.empty()) {
      std::string text = s.raw_text;
      if (in.forecasts) {
        if (const auto it = in.forecasts->find(s.station); it != in.forecasts->end())
          text += "\n\n" + it->second;
      }
      view.hovers.push_back(HoverText{p.x - 8, p.y - 8, p.x + 8, p.y + 8, std::move(text)});
    }
  }
  // Must follow the loop, as it works on shapes already in the list; the hover texts are not
  // passed to it.
  fade_shapes(view.shapes, 0, in.strength);
  return view;
}

}  // namespace gustline
