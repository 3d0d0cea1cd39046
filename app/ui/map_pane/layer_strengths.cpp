/*
 * Looks up how fresh the feed behind a layer is and turns that into a drawing strength, for one
 * request or for the table of shape layers.
 */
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
  using S = MapLayerStrengths;
  // `S` is named because it cannot be deduced from the nested braces. A strength without a row
  // here stays 1, even while its feed is stale.
  return layer_strengths_of<S>(feeds, services,
                               {{&S::spotters, rq::Spotters{}},
                                {&S::gauges, rq::RiverGauges{}},
                                {&S::tropical_storms, rq::Tropical{}},
                                {&S::station_plots, rq::MetarTaf{}},
                                {&S::fronts, rq::Fronts{}},
                                {&S::contours, rq::Contours{}},
                                {&S::wind, rq::HrrrWind{}},
                                {&S::storm_cells, rq::StormCells{}}});
}

}  // namespace gustline
