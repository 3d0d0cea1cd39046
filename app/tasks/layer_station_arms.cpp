// The surface-observation layers that gather several feeds: METARs with the
// buoys and terminal forecasts of the box, the station layer's networks, and
// the newest field-mill reading.

#include <algorithm>

#include "app/tasks/layer_arms.hpp"
#include "app/tasks/task_errors.hpp"
#include "dezova/feeds/aviation/aviation.hpp"
#include "dezova/feeds/observations/buoys.hpp"
#include "dezova/feeds/observations/efield.hpp"
#include "dezova/feeds/observations/stations.hpp"

namespace gustline::layer_arms {

Reply metar_taf(const base::HttpClient& client, const layer_request::MetarTaf& r, const base::Clock& clock) {
  auto metars = dezova::fetch_metar_reports(client, r.box);
  if (!metars) return base::fail(std::move(metars.error()));
  layer_payload::MetarTaf out{std::move(*metars), {}};
  // The buoy table is one file for every buoy, kept for ten minutes per process.
  if (auto buoys = dezova::cached_ndbc_latest_obs(client, clock))
    dezova::append_metar_obs(out.reports, dezova::buoys_in_box(*buoys, r.box));
  else
    log_task_failure("Buoy observations", std::move(buoys.error()));
  if (auto tafs = dezova::fetch_taf_reports(client, r.box))
    out.tafs = std::move(*tafs);
  else
    log_task_failure("Terminal forecasts (TAF)", std::move(tafs.error()));
  return out;
}

Reply stations(const base::HttpClient& client, const layer_request::Stations& r) {
  auto metars = dezova::fetch_metar_reports(client, r.box);
  const std::vector<dezova::MetarObs> none;
  auto readings = dezova::fetch_station_observations(client, r.lat, r.lon, metars ? *metars : none,
                                                     r.tempest_token, r.pws_key, r.synoptic_token);
  if (!metars) {
    // Without the METAR stations the layer stands only on the networks: with
    // none of their readings either it is a failed fetch, not a quiet map.
    if (readings.empty()) return base::fail(std::move(metars.error()));
    log_task_failure("METAR stations", std::move(metars.error()));
  }
  return layer_payload::Stations{std::move(readings)};
}

Reply field_mill(const base::HttpClient& client, const layer_request::FieldMill& r) {
  auto readings = dezova::fetch_field_mill_json(client, r.address);
  if (!readings) return base::fail(std::move(readings.error()));
  std::stable_sort(readings->begin(), readings->end(),
                   [](const auto& a, const auto& b) { return a.time < b.time; });
  layer_payload::FieldMill out;
  if (!readings->empty()) out.kv_per_m = readings->back().kv_per_m;
  return out;
}

}  // namespace gustline::layer_arms
