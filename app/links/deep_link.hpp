#pragma once
// Deep links: "gustline://goto/" followed by SITE, or SITE,lon,lat,zoom with
// optional extras (an RFC 3339 time, a product, a tilt, bm:KEY, srv,
// thr:off or thr:NUMBER), comma-separated and percent-encoded.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.hpp"
#include "dezova/radar/moment.hpp"

namespace gustline {

// Leaves a deep link for the window of this process in GUSTLINE_GOTO.
void set_goto_env(std::string_view link);

struct ThresholdChange {
  enum class Kind : std::uint8_t { unchanged, off, on };
  Kind kind = Kind::unchanged;
  float value = 0;  // with `on`
  bool operator==(const ThresholdChange&) const = default;
};

// What a link asks of the active pane.
struct GotoRequest {
  std::string site;  // as written; empty keeps the pane's site
  double lon = 0, lat = 0, zoom = 8;
  std::optional<base::SysTime> time;  // none: live
  std::optional<dezova::Moment> product;
  std::optional<std::uint64_t> tilt;
  std::optional<std::string> basemap;  // key text after "bm:"
  ThresholdChange threshold;
  bool srv = false;
};

struct SitePosition {
  double lon = 0, lat = 0;
};
// Finds a radar site by identifier, without regard to case.
using SiteLookup = std::function<std::optional<SitePosition>(std::string_view id)>;

// Reads a link. Problems are logged as warnings under gustline::app; a usage
// error gives none. A view whose numbers are not finite or lie outside
// longitude -180..180, latitude -90..90 or zoom 2..20 is a usage error too.
std::optional<GotoRequest> parse_goto_link(std::string_view text, const SiteLookup& find_site);

}  // namespace gustline
