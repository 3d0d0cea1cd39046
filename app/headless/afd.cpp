// --headless-afd [SITE]: the head of the newest forecast discussion of the
// office that serves a radar site: office, issuance time, length, and the
// first twelve lines of the text.

#include <string_view>

#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "dezova/features/radar_sites.hpp"
#include "dezova/feeds/forecast_discussion.hpp"

namespace gustline {
namespace {

constexpr std::size_t kLines = 12;

}  // namespace

base::Status run_headless_afd(const std::string& site) {
  const dezova::RadarSite* found = dezova::find_radar_site(site);
  if (!found) return base::fail(fmt::format("unknown site {}", site));
  const double lat = found->lat, lon = found->lon;

  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    const auto afd = dezova::fetch_area_forecast_discussion(frame.client(), lat, lon);
    if (!afd) return base::fail(afd.error());
    report("AFD {} issued {} \u2014 {} chars", afd->office, afd->issued, afd->text.size());
    std::string_view rest = afd->text;
    for (std::size_t n = 0; n < kLines && !rest.empty(); ++n) {
      const auto end = rest.find('\n');
      std::string_view line = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
      if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
      report("  {}", line);
    }
    return {};
  });
}

}  // namespace gustline
