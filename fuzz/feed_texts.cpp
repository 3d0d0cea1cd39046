// The readers of the aviation, station, report and camera services' replies:
// JSON lists, whitespace tables, HTML pages and CSV, each as it came off the
// network. The first byte picks the reader, the rest is the reply.
#include <chrono>

#include "dezova/feeds/alerts/warning_history.hpp"
#include "dezova/feeds/aviation/aviation.hpp"
#include "dezova/feeds/cameras/cameras.hpp"
#include "dezova/feeds/observations/air_quality.hpp"
#include "dezova/feeds/observations/buoys.hpp"
#include "dezova/feeds/observations/efield.hpp"
#include "dezova/feeds/point_forecast.hpp"
#include "dezova/feeds/reports/storm_reports.hpp"
#include "dezova/feeds/reports/tornado_database.hpp"
#include "dezova/feeds/river/river.hpp"
#include "fuzz/entries.hpp"

namespace gustline::fuzz {

namespace {

// A fixed "now", so a run is repeatable.
const base::UtcTime kFeedTextsNow{std::chrono::sys_days{std::chrono::year{2026} / 6 / 15} +
                                  std::chrono::hours{12}};

int decoded_if(bool ok) {
  return ok ? kDecoded : kRejected;
}

}  // namespace

int fuzz_aviation_text(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return kRejected;
  const auto body = text_of(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0: return decoded_if(!dezova::read_metar_reports(body).empty());
    case 1: return decoded_if(!dezova::read_taf_reports(body).empty());
    case 2:
      return decoded_if(dezova::read_pirep_reports(body, kFeedTextsNow).has_value());
    case 3: return decoded_if(dezova::read_airsigmet_features(body).has_value());
    default: return decoded_if(dezova::parse_gairmet_features(body).has_value());
  }
}

int fuzz_station_tables(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return kRejected;
  const auto body = text_of(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0: return decoded_if(!dezova::parse_ndbc_latest_obs(body).empty());
    case 1: {
      const auto table = dezova::read_ppef_page(body);
      // The readout pairs each longitude with a row's column: a short or long
      // row must not be read past its end.
      if (table) (void)dezova::interpolate_latest_at_longitude(*table, -97.5);
      return decoded_if(table.has_value());
    }
    case 2: return decoded_if(dezova::read_field_mill_json(body).has_value());
    case 3: return decoded_if(dezova::read_air_quality(body).has_value());
    default: return decoded_if(!dezova::read_river_gauges(body).empty());
  }
}

int fuzz_report_replies(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return kRejected;
  const auto body = text_of(data + 1, size - 1);
  switch (data[0] % 6) {
    case 0: return decoded_if(dezova::read_local_storm_reports(body).has_value());
    case 1: return decoded_if(dezova::read_warning_events(body).has_value());
    case 2: return decoded_if(dezova::parse_nws_forecast_periods(body).has_value());
    case 3: return decoded_if(!dezova::read_faa_weathercams(body).empty());
    case 4: return decoded_if(!dezova::read_dot_cameras(body, "D7").empty());
    default: {
      const auto tracks = dezova::parse_spc_tornado_csv(body);
      [[maybe_unused]] const auto checked = dezova::check_tornado_csv(body);
      return decoded_if(!tracks.empty());
    }
  }
}

}  // namespace gustline::fuzz
