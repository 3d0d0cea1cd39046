// --headless-metar [SITE]: the METAR reports and terminal forecasts within
// 2.5 degrees of a radar site: a count line, one forecast and the first three
// reports.

#include <fmt/core.h>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "base/number_text.hpp"
#include "dezova/features/radar_sites.hpp"
#include "dezova/feeds/aviation/aviation.hpp"

namespace gustline {
namespace {

// Turns a radar site into a latitude and longitude box, fetches the METARs and then the terminal
// forecasts inside it, and prints a short digest. Both requests must succeed before the first line
// is reported, so a failed forecast request ends the job even when the METARs have arrived.
constexpr double kMetarBoxHalfDeg = 2.5;
constexpr std::size_t kMetarListed = 3;

std::string degrees_c(const std::optional<float>& v) {
  return v ? base::fixed_number(*v, 0) + "C" : "\u2014";
}

}  // namespace

base::Status run_headless_metar(const std::string& site) {
  // Looked up before the job frame starts, so an unknown site costs no request.
  const dezova::RadarSite* found = dezova::find_radar_site(site);
  if (!found) return base::fail(fmt::format("unknown site {}", site));
  const double lat = found->lat, lon = found->lon;
  // The low corner comes first, and latitude before longitude: a site at 35, -97 gives 32.5, -99.5
  // to 37.5, -94.5.
  const dezova::LatLonBox box{lat - kMetarBoxHalfDeg, lon - kMetarBoxHalfDeg, lat + kMetarBoxHalfDeg,
                              lon + kMetarBoxHalfDeg};

  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    auto metars = dezova::fetch_metar_reports(frame.client(), box);
    if (!metars) return base::fail(metars.error());
    auto tafs = dezova::fetch_taf_reports(frame.client(), box);
    if (!tafs) return base::fail(tafs.error());

    report("{}: {} surface obs, {} terminal forecasts within \u00b12.5\u00b0", site, metars->size(),
           tafs->size());
    if (!tafs->empty()) report("  TAF {}: {}", tafs->begin()->first, tafs->begin()->second);
    for (std::size_t i = 0; i < metars->size() && i < kMetarListed; ++i) {
      const auto& m = (*metars)[i];
      // A report without a wind direction prints VRB, and a missing temperature or dew point
      // prints a dash instead of a number.
      report("  {:<5} {:>6},{:>7}  {}kt @ {}  T {} Td {}  [{}]", m.station, base::fixed_number(m.lat, 2),
             base::fixed_number(m.lon, 2), base::plain_number(m.wind_speed),
             m.wind_dir ? base::fixed_number(*m.wind_dir, 0) : "VRB", degrees_c(m.temperature),
             degrees_c(m.dewpoint), m.flight_category);
    }
    return {};
  });
}

}  // namespace gustline
