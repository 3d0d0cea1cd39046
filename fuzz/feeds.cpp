// The readers of the text, JSON and netCDF answers of the weather feeds: each
// takes a whole reply as it came off the network.
#include <chrono>
#include <cmath>

#include "dezova/feeds/alerts/active_alerts.hpp"
#include "dezova/feeds/alerts/alert_properties.hpp"
#include "dezova/feeds/lightning/glm.hpp"
#include "dezova/feeds/observations/nearest_station.hpp"
#include "dezova/feeds/observations/stations.hpp"
#include "dezova/feeds/outlooks/fronts.hpp"
#include "dezova/feeds/reports/mping.hpp"
#include "dezova/feeds/reports/spotters.hpp"
#include "dezova/feeds/tropical/recon.hpp"
#include "dezova/feeds/tropical/tropical.hpp"
#include "dezova/feeds/vtec.hpp"
#include "fuzz/entries.hpp"

namespace gustline::fuzz {

namespace {

// A fixed "now", so a run is repeatable: readers that date by it (bulletins
// without a year, reports without a time) see the same day every time.
constexpr auto kFeedsNow = std::chrono::sys_days{std::chrono::year{2026} / 6 / 15} + std::chrono::hours{12};

bool on_the_globe(double lon, double lat) {
  return std::isfinite(lon) && std::isfinite(lat) && lon >= -180 && lon <= 180 && lat >= -90 && lat <= 90;
}

}  // namespace

int fuzz_surface_fronts(const std::uint8_t* data, std::size_t size) {
  const auto analysis = dezova::decode_coded_surface_analysis(text_of(data, size), kFeedsNow);
  // The drawing code joins consecutive points of a front.
  for (const auto& front : analysis.fronts)
    if (front.points.size() < 2) __builtin_trap();
  return analysis.fronts.empty() && analysis.centres.empty() ? kRejected : kDecoded;
}

int fuzz_recon_bulletin(const std::uint8_t* data, std::size_t size) {
  const auto observations = dezova::read_hdob_bulletin(text_of(data, size));
  for (const auto& o : observations)
    if (!on_the_globe(o.lon, o.lat)) __builtin_trap();
  return observations.empty() ? kRejected : kDecoded;
}

int fuzz_spotter_feed(const std::uint8_t* data, std::size_t size) {
  const auto spotters = dezova::read_spotter_feed(text_of(data, size));
  // A spotter's e-mail address must never reach a record the map shows.
  for (const auto& s : spotters)
    if (s.name.starts_with("Email:") || s.detail.starts_with("Email:")) __builtin_trap();
  return spotters.empty() ? kRejected : kDecoded;
}

// The pieces read out of a warning's product text and of a product page.
int fuzz_product_text(const std::uint8_t* data, std::size_t size) {
  const auto text = text_of(data, size);
  const auto vtec = dezova::read_vtec_line(text);
  const auto motion = dezova::parse_event_motion(text);
  const auto page = dezova::product_text_from_page(text);
  return vtec || motion || page ? kDecoded : kRejected;
}

// The JSON replies of the report, observation, zone and surge services. The
// first byte picks the reader, the rest is the reply.
int fuzz_feed_json(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return kRejected;
  const auto body = text_of(data + 1, size - 1);
  switch (data[0] % 9) {
    case 0:
      return dezova::read_mping_reports(body, kFeedsNow) ? kDecoded : kRejected;
    case 1:
      return dezova::parse_synoptic_observations(body).empty() ? kRejected : kDecoded;
    case 2:
      return dezova::parse_tempest_station_list(body).empty() ? kRejected : kDecoded;
    case 3: {
      const dezova::TempestStation station{"fuzz", 1, 35.0, -97.0};
      return dezova::read_tempest_observation(body, station) ? kDecoded : kRejected;
    }
    case 4:
      return dezova::read_nws_observations(body).empty() ? kRejected : kDecoded;
    case 5:
      return dezova::parse_pws_station_ids(body).empty() ? kRejected : kDecoded;
    case 6:
      return dezova::parse_pws_observations(body) ? kDecoded : kRejected;
    case 7:
      return dezova::build_storm_surge_features(body) ? kDecoded : kRejected;
    default:
      return dezova::parse_zone_document(body) ? kDecoded : kRejected;
  }
}

// A GLM flash file, and the density grid the window draws of it.
int fuzz_glm_flashes(const std::uint8_t* data, std::size_t size) {
  auto flashes = dezova::read_glm_flash_variables(std::vector<std::uint8_t>(data, data + size));
  if (!flashes) return kRejected;
  for (const auto& f : *flashes)
    if (!on_the_globe(f.lon, f.lat)) __builtin_trap();
  const auto newest = flashes->empty() ? dezova::GlmTime{} : flashes->back().time;
  [[maybe_unused]] const auto grid =
      dezova::grid_glm_flash_density(*flashes, 0.05, std::chrono::minutes(5), newest);
  return kDecoded;
}

}  // namespace gustline::fuzz
