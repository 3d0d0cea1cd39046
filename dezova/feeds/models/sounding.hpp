#pragma once
// The model sounding at a map point: the newest HRRR run whose pressure-level
// file answers, read record by record through its index and byte ranges,
// each record sampled at the grid point nearest the point. Fetches block;
// run them on the runtime.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/http.hpp"
#include "base/result.hpp"
#include "dezova/feeds/models/sounding_indices.hpp"

namespace dezova {

enum class SoundingVariable : std::uint8_t { Tmp, Dpt, Ugrd, Vgrd };
std::string_view sounding_variable_name(SoundingVariable v);  // "TMP", "DPT", "UGRD", "VGRD"

// From the ground up.
inline constexpr std::array<std::uint32_t, 12> kSoundingLevelsHpa = {1000, 925, 850, 700, 600, 500,
                                                                     400,  300, 250, 200, 150, 100};

struct SoundingFieldRange {
  SoundingVariable variable = SoundingVariable::Tmp;
  std::uint64_t start = 0;
  std::uint32_t level_hpa = 0;
  std::optional<std::uint64_t> end;  // exclusive; none: to the end of the file
  bool operator==(const SoundingFieldRange&) const = default;
};

// The wanted records the index holds, level by level and, within a level,
// in variable order.
std::vector<SoundingFieldRange> sounding_field_ranges(std::string_view idx);

// The run's pressure-level file (the index is this plus ".idx").
std::string sounding_grib_url(base::SysTime run, std::uint8_t forecast_hour);

// Levels complete in all four fields, highest pressure first; levels whose
// pressure exceeds the surface pressure (hPa, when known) lie under the ground
// and are left out. Fails with "sounding has too few complete levels" below three.
struct SoundingSample {
  SoundingVariable variable = SoundingVariable::Tmp;
  std::uint32_t level_hpa = 0;
  std::optional<double> value;
};
base::Result<std::vector<SoundingLevel>> assemble_sounding_levels(const std::vector<SoundingSample>& samples,
                                                                  std::optional<double> surface_hpa);

// One run: the index, then the wanted records, at most eight in flight, and
// the surface pressure beside them.
base::Result<ModelSounding> fetch_sounding_for_run(const base::HttpClient& client, double lon, double lat,
                                                   base::SysTime run, std::uint8_t forecast_hour);

// The six runs before the current hour, newest first, each asked for the
// wanted hour clamped to its length (48 h at 00/06/12/18 UTC, else 18 h).
struct SoundingCandidate {
  base::SysTime run{};
  std::uint8_t forecast_hour = 0;
};
std::vector<SoundingCandidate> sounding_candidates(base::SysTime now, std::uint8_t wanted_hour);

// The first candidate whose fetch succeeds; the last candidate's error otherwise.
base::Result<ModelSounding> fetch_model_sounding(const base::HttpClient& client, double lon, double lat,
                                                 std::uint8_t forecast_hour,
                                                 const base::Clock& clock = base::clock());
base::Result<ModelSounding> fetch_model_sounding_analysis(const base::HttpClient& client, double lon,
                                                          double lat,
                                                          const base::Clock& clock = base::clock());

}  // namespace dezova
