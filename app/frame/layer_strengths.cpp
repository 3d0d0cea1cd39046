/*
 * Turns the freshness recorded for each feed into a strength for its map layer, finding the feed
 * by the slot of its request.
 */
#include "app/frame/layer_strengths.hpp"

#include "app/state/app.hpp"
#include "app/tasks/feed_freshness.hpp"

namespace gustline {

float feed_layer_strength(const App& app, const LayerRequest& request) {
  return feed_strength(app.freshness, layer_slot_of(request), app.clock->now());
}

MapLayerStrengths map_layer_strengths(const App& app) {
  namespace rq = layer_request;
  const auto of = [&](const LayerRequest& feed) { return feed_layer_strength(app, feed); };
  MapLayerStrengths s;
  // These default-built requests only pick the slot whose freshness is read; none is sent from
  // here.
  s.spotters = of(rq::Spotters{});
  s.gauges = of(rq::RiverGauges{});
  s.tropical_storms = of(rq::Tropical{});
  s.station_plots = of(rq::MetarTaf{});
  s.fronts = of(rq::Fronts{});
  s.contours = of(rq::Contours{});
  s.wind = of(rq::HrrrWind{});
  return s;
}

}  // namespace gustline
