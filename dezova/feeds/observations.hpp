#pragma once
// Surface observation records: the METAR report as the aviation weather
// service delivers it, and the station record of the surface-observation layer.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dezova {

// One METAR (or buoy) report, in the units the service delivers.
struct MetarObs {
  std::optional<std::int64_t> obs_time;  // seconds since 1970-01-01 UTC
  std::string station;                   // "icaoId"
  std::string name;
  std::string flight_category;       // "fltCat"
  std::string raw_text;              // "rawOb"
  std::optional<float> temperature;  // °C
  std::optional<float> dewpoint;     // °C
  std::optional<float> wind_dir;     // degrees
  std::optional<float> wind_gust;    // knots
  std::optional<float> altimeter;    // hPa
  std::optional<float> elevation;
  std::optional<float> wave_height_ft;  // buoy reports only
  std::optional<float> wave_period_s;   // buoy reports only
  double lat = 0;
  double lon = 0;
  float wind_speed = 0;  // knots; 0 when the report gives none
};

enum class StationSource : std::uint8_t { Metar = 0, Tempest = 1, PersonalWeatherStation = 2, Mesonet = 3 };

// One station's current reading, whatever network delivered it.
struct StationObs {
  std::string station_id;
  std::string name;
  std::optional<float> temperature_c;
  std::optional<float> dewpoint_c;
  std::optional<float> humidity_pct;
  std::optional<float> wind_dir_deg;
  std::optional<float> wind_kt;
  std::optional<float> gust_kt;
  std::optional<float> pressure_hpa;
  std::optional<float> precip_mm_h;
  std::optional<float> elevation_m;
  double lat = 0;
  double lon = 0;
  std::optional<std::chrono::sys_seconds> observed_at;
  StationSource source = StationSource::Metar;
};

// Relative humidity from temperature and dew point (Magnus form), at most 100.
float relative_humidity_pct(float temperature_c, float dewpoint_c);

// One station record per report, in order, with the humidity derived.
std::vector<StationObs> metar_observations_to_stations(const std::vector<MetarObs>& reports);

}  // namespace dezova
