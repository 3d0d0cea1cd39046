#include "app/ui/map_pane/layer_strengths.hpp"

#include "app/state/app_feeds.hpp"
#include "app/state/app_services.hpp"
#include "app/tasks/feed_freshness.hpp"

namespace gustline {

float feed_layer_strength(const AppFeeds& feeds, const AppServices& services, const LayerRequest& request) {
  return feed_strength(feeds.freshness, layer_slot_of(request), services.clock->now());
}

MapLayerStrengths map_layer_strengths(const AppFeeds& feeds, const AppServices& services) {
  namespace rq = layer_request;
  const auto of = [&](const LayerRequest& feed) { return feed_layer_strength(feeds, services, feed); };
  MapLayerStrengths s;
  s.spotters = of(rq::Spotters{});
  s.gauges = of(rq::RiverGauges{});
  s.tropical_storms = of(rq::Tropical{});
  s.station_plots = of(rq::MetarTaf{});
  s.fronts = of(rq::Fronts{});
  s.contours = of(rq::Contours{});
  s.wind = of(rq::HrrrWind{});
  s.storm_cells = of(rq::StormCells{});
  return s;
}

}  // namespace gustline
