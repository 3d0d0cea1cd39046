/*
 * Turns a point and its forecast state into one row; the parameters put longitude first but the
 * text puts latitude first, and a null, loading or failed state leaves just the point.
 */
#include "app/ui/point_windows/forecast_header.hpp"

#include <fmt/core.h>
#include <imgui.h>

#include "app/ui/ui_text.hpp"

namespace gustline {

std::string point_forecast_point_text(double lon, double lat) { return fmt::format("{:.3f}, {:.3f}", lat, lon); }

void show_point_forecast_header(double lon, double lat, const PointForecastState* forecast) {
  ui_label(point_forecast_point_text(lon, lat));
  const auto* ready = forecast ? std::get_if<dezova::PointForecast>(forecast) : nullptr;
  if (ready && !ready->source.empty()) {
    ImGui::SameLine();
    ui_weak_label(fmt::format("· {}", ready->source));
  }
}

}  // namespace gustline
