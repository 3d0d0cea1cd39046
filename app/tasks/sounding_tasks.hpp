#pragma once
// The sounding window's two background tasks: the balloon sounding of the
// upper-air station nearest the point (from its cache file or the public
// upper-air service's text list) and the model sounding of the newest HRRR
// run. Each sends exactly one message: the profile or the error's text.

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/channel.hpp"
#include "base/http.hpp"
#include "base/result.hpp"
#include "dezova/feeds/models/sounding_indices.hpp"

namespace gustline {

struct UpperAirStation {
  std::string_view number;  // WMO index, "72357"
  std::string_view name;    // may be empty
  double latitude = 0, longitude = 0;
};
const std::array<UpperAirStation, 120>& upper_air_stations();

// 00 UTC before noon, 12 UTC from noon on, of the same date.
base::SysTime synoptic_time(base::SysTime t);
// <cache>/raob/<number>-<%Y%m%d%H>.txt
std::filesystem::path sounding_cache_path(const std::filesystem::path& cache, const UpperAirStation& station,
                                          base::SysTime synoptic);
// The levels of the service's fixed-width table, in line order; winds in
// knots when the unit line says so, else m/s; calm when a wind is missing.
std::vector<dezova::SoundingLevel> parse_sounding_table(std::string_view text);

// The cached table, else the service's page; a table with fewer than five
// usable levels is an error and is not cached, so a later request asks again.
base::Result<dezova::ModelSounding> fetch_observed_sounding(
    const base::HttpClient& client, const UpperAirStation& station, base::SysTime requested,
    const std::optional<std::filesystem::path>& cache);

using SoundingMessage = std::variant<dezova::ModelSounding, std::string>;
using SoundingChannel = base::Channel<SoundingMessage>;

// One channel per request: starting a request closes the previous one, so
// the result of an older request that arrives late is dropped, never taken
// for the newer one's.
class SoundingRequests {
 public:
  std::shared_ptr<SoundingChannel> start();
  std::optional<SoundingMessage> poll();
  // Closes the request in flight, if any: its answer is dropped.
  void drop();
  // A request was started and neither answered nor dropped.
  bool waiting() const { return current_ != nullptr; }

 private:
  std::shared_ptr<SoundingChannel> current_;
};

void run_observed_sounding_task(std::shared_ptr<SoundingChannel> tx,
                                const std::optional<std::filesystem::path>& cache,
                                const base::HttpClient& client, const UpperAirStation& station,
                                base::SysTime requested);
void run_model_sounding_task(std::shared_ptr<SoundingChannel> tx, const base::HttpClient& client, double lon,
                             double lat, std::uint8_t forecast_hour);

}  // namespace gustline
