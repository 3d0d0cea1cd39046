/*
 * Picks the severe warnings out of a feature list and sorts station plots by priority.
 * severe_warnings runs next_severe_warning with a cursor of its own until it returns null. The
 * pointers it collects point into the caller's span, so they last only as long as those features
 * do.
 */
#include "app/pane/plot_order.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "dezova/features/geo_feature.hpp"

namespace gustline {

bool is_severe_warning(const dezova::GeoFeature& feature) {
  if (feature.kind != dezova::FeatureKind::Warning || !feature.alert) return false;
  std::string event = feature.alert->event;
  for (char& c : event) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return event.find("tornado") != std::string::npos || event.find("severe thunderstorm") != std::string::npos;
}

const dezova::GeoFeature* next_severe_warning(std::span<const dezova::GeoFeature> features,
                                              std::size_t& cursor) {
  while (cursor < features.size()) {
    // The cursor moves on before the test, so the next call resumes behind a hit instead of
    // returning it again.
    const dezova::GeoFeature& feature = features[cursor++];
    if (is_severe_warning(feature)) return &feature;
  }
  return nullptr;
}

std::vector<const dezova::GeoFeature*> severe_warnings(std::span<const dezova::GeoFeature> features) {
  std::vector<const dezova::GeoFeature*> found;
  std::size_t cursor = 0;
  while (const auto* feature = next_severe_warning(features, cursor)) found.push_back(feature);
  return found;
}

void order_station_plots(std::vector<StationPlotEntry>& plots, const LabelRegister& reg) {
  // NaN compares false with everything, which would break the strict weak ordering stable_sort
  // needs; as minus infinity it sorts behind any finite speed.
  const auto speed = [](float v) { return std::isnan(v) ? -std::numeric_limits<float>::infinity() : v; };
  std::stable_sort(plots.begin(), plots.end(), [&](const StationPlotEntry& a, const StationPlotEntry& b) {
    const bool ka = reg.kept.contains(label_id(a.id)), kb = reg.kept.contains(label_id(b.id));
    if (ka != kb) return ka;
    return speed(a.wind_speed) > speed(b.wind_speed);
  });
}

}  // namespace gustline
