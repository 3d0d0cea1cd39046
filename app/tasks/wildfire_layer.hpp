#pragma once
// The fire layer's fetch: wildfire perimeters and incident markers of the
// interagency fire service over the view's box. The two halves fail apart:
// a half that fails is logged and left empty, and only when both fail does
// the layer fail, so an outage never shows as a map without fires.

#include <vector>

#include "base/http.hpp"
#include "base/result.hpp"
#include "dezova/features/geo_feature.hpp"
#include "dezova/feeds/wildfire/wildfires.hpp"

namespace gustline {

using FireIncident = dezova::WildfireIncident;

struct WildfireLayer {
  std::vector<dezova::GeoFeature> perimeters;
  std::vector<FireIncident> incidents;
};

// The incident markers of the incident layer's pages; a page that is not
// GeoJSON fails them all with the reader's message.
base::Result<std::vector<FireIncident>> fetch_fire_incidents(const base::HttpClient& client,
                                                             const dezova::LonLatBox& box);

// Both halves, one after another. A failed half logs "wfigs perimeters: ..."
// or "wfigs incidents: ..." under gustline::app; both failed is the error
// "wfigs perimeters: ...; wfigs incidents: ...".
base::Result<WildfireLayer> fetch_wildfire_layer(const base::HttpClient& client,
                                                 const dezova::LonLatBox& box);

}  // namespace gustline
