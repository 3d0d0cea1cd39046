#pragma once
// Surface station plots: a ring by flight category, the wind barb, the
// temperature and dew point and a buoy's waves; plots never overlap.

#include <span>
#include <string>
#include <unordered_map>

#include "app/pane/camera.hpp"
#include "app/pane/label_register.hpp"
#include "app/pane/shape_list.hpp"
#include "app/settings/enums.hpp"
#include "dezova/feeds/observations.hpp"

namespace gustline {

struct StationPlotInput {
  const Pane* pane = nullptr;
  PaneRect rect{};
  bool metar_on = false;
  bool hovered = false;
  std::optional<ScreenPoint> pointer;
  std::span<const dezova::MetarObs> stations;
  const std::unordered_map<std::string, std::string>* forecasts = nullptr;  // by station id
  TempUnit temp_unit = TempUnit::Fahrenheit;
  float strength = 1;  // less while the reports' feed is stale
};

struct StationPlotView {
  ShapeList shapes;
  std::vector<HoverText> hovers;
};

StationPlotView station_plot_view(const StationPlotInput& in, LabelRegister& labels);

ShapeColour flight_category_colour(std::string_view category);

}  // namespace gustline
