#pragma once
// The station networks of the surface-observation layer beside the METAR
// reports: Tempest stations, personal weather stations and the Synoptic
// mesonet, each used when its key or token is set, gathered into StationObs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/http.hpp"
#include "base/json_value.hpp"
#include "base/result.hpp"
#include "dezova/feeds/observations.hpp"

namespace dezova {

namespace service {
inline constexpr std::string_view kWeatherUnderground = "https://api.weather.com";
inline constexpr std::string_view kSynoptic = "https://api.synopticdata.com";
inline constexpr std::string_view kTempest = "https://swd.weatherflow.com/swd/rest";
}  // namespace service

inline constexpr std::string_view kStationsLogTarget = "dezova::stations";

// METAR reports converted, then Tempest, personal weather stations and the
// mesonet for each non-empty access text, in that order. Never fails: a
// network or station that fails is logged (warning, dezova::stations) and
// skipped. Keys and tokens travel in the query and never reach a log record.
std::vector<StationObs> fetch_station_observations(const base::HttpClient& client, double lat, double lon,
                                                   const std::vector<MetarObs>& metars,
                                                   const std::string& tempest_token,
                                                   const std::string& wu_key,
                                                   const std::string& synoptic_token);

// A member that is a JSON number, narrowed to 32 bits.
std::optional<float> read_number_field(const base::json::Value* value, std::string_view key);

// Personal weather stations.
std::vector<std::string> parse_pws_station_ids(std::string_view text);
std::optional<StationObs> parse_pws_observations(std::string_view text);
std::vector<StationObs> fetch_pws_observations(const base::HttpClient& client, double lat, double lon,
                                               const std::string& key);

// The Synoptic mesonet. An empty token is refused ("no Synoptic token").
base::Result<std::vector<StationObs>> fetch_synoptic_observations(const base::HttpClient& client,
                                                                  const std::string& token, double lat,
                                                                  double lon, int radius = 60,
                                                                  int limit = 60);
std::vector<StationObs> parse_synoptic_observations(std::string_view text);
std::optional<StationObs> read_synoptic_station(const base::json::Value& station);
std::optional<float> read_synoptic_value(const base::json::Value* observations, std::string_view variable);

// Tempest stations.
struct TempestStation {
  std::string name;
  std::uint64_t station_id = 0;
  double latitude = 0;
  double longitude = 0;
};
std::vector<TempestStation> parse_tempest_station_list(std::string_view text);
std::optional<TempestStation> read_tempest_station(const base::json::Value& value);
std::optional<StationObs> read_tempest_observation(std::string_view text, const TempestStation& station);
std::vector<StationObs> fetch_tempest_observations(const base::HttpClient& client, const std::string& token);

}  // namespace dezova
