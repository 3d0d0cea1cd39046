/*
 * Builds the fire layer from two independent fetches, perimeters first and then incidents, keeping
 * whatever half arrives. Perimeters come back as finished features, while incidents come as pages
 * of GeoJSON text that are parsed here and walked feature by feature into one list.
 */
#include "app/tasks/wildfire_layer.hpp"

#include <fmt/core.h>

#include "base/log.hpp"
#include "dezova/features/geojson.hpp"
#include "dezova/feeds/outlooks/feature_walk.hpp"

namespace gustline {

namespace {
constexpr std::string_view kWildfireLayerLog = "gustline::app";
}  // namespace

base::Result<std::vector<FireIncident>> fetch_fire_incidents(const base::HttpClient& client,
                                                             const dezova::LonLatBox& box) {
  auto pages = dezova::fetch_wildfire_perimeters(client, dezova::wildfire_incident_base_query(), box);
  if (!pages) return base::fail(pages.error());
  std::vector<FireIncident> out;
  for (const auto& page : *pages) {
    auto doc = dezova::parse_geojson(page);
    // One unreadable page drops the markers already gathered from earlier pages, so a partial list
    // is not passed off as the full one.
    if (!doc) return base::fail(doc.error());
    // A bare geometry carries no incident.
    dezova::outlooks::walk_features(*doc, dezova::outlooks::BareGeometry::Skip,
                                    [&](const dezova::GeoJsonGeometry& g, const base::json::Value* p) {
                                      dezova::parse_wildfire_incidents(out, g, p);
                                    });
  }
  return out;
}

base::Result<WildfireLayer> fetch_wildfire_layer(const base::HttpClient& client,
                                                 const dezova::LonLatBox& box) {
  WildfireLayer layer;
  auto perimeters = dezova::fetch_wildfire_features(client, box);
  if (perimeters)
    layer.perimeters = std::move(*perimeters);
  else
    base::log_warn(kWildfireLayerLog, "wfigs perimeters: {}", perimeters.error());
  auto incidents = fetch_fire_incidents(client, box);
  if (incidents)
    layer.incidents = std::move(*incidents);
  else
    base::log_warn(kWildfireLayerLog, "wfigs incidents: {}", incidents.error());
  // Looks at the results, not at the lists: a fetch that succeeded and found no fires is still a
  // success, and one such half is enough for the layer.
  if (!perimeters && !incidents)
    return base::fail(
        fmt::format("wfigs perimeters: {}; wfigs incidents: {}", perimeters.error(), incidents.error()));
  return layer;
}

}  // namespace gustline
