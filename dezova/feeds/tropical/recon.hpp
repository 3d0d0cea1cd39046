#pragma once
// Flight-level observations of the hurricane reconnaissance aircraft, read
// from the high-density observation (HDOB) bulletins of the text-product
// file server.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/http.hpp"

namespace dezova {

struct ReconObservation {
  std::string mission;                // aircraft and mission, the header's first field
  std::optional<float> pressure_hpa;  // static pressure at the aircraft
  std::optional<float> height_m;      // geopotential height
  std::optional<float> temperature_c;
  std::optional<float> wind_dir_deg;
  std::optional<float> wind_kt;
  std::optional<float> peak_wind_kt;
  std::optional<float> sfmr_wind_kt;  // peak surface wind of the microwave radiometer
  double lat = 0;
  double lon = 0;
  std::chrono::sys_seconds time{};
  bool operator==(const ReconObservation&) const = default;
};

// The five bulletins, each read on its own; observations at or after now minus
// `window_hours`, sorted by time (equal times keep file and line order). Never
// fails: a bulletin that cannot be had adds nothing.
std::vector<ReconObservation> fetch_recon_observations(const base::HttpClient& client,
                                                       std::int64_t window_hours);

// The observations of one bulletin file in line order, not yet cut to a window.
// Lines of one header run in time order: a time of day more than twelve hours
// before the previous line's belongs to the next day.
std::vector<ReconObservation> read_hdob_bulletin(std::string_view text);

}  // namespace dezova
