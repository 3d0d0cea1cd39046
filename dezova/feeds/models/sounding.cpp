/*
 * Builds a vertical profile at one point from a pressure-level model file without downloading the
 * whole file. The index text gives byte ranges, each range is fetched and sampled on its own, and
 * the samples are regrouped by level into a profile that runs from the ground up. Single failures
 * only thin the profile; a run is given up when its index cannot be had or too few levels remain.
 * The outer fetch then goes on to the next older run.
 */
#include "dezova/feeds/models/sounding.hpp"

#include <fmt/chrono.h>
#include <fmt/core.h>

#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <numbers>

#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/models/bounded_jobs.hpp"
#include "dezova/feeds/models/grib_point.hpp"
#include "dezova/feeds/models/hrrr.hpp"
#include "grib/message.hpp"
#include "grib/metadata.hpp"
#include "grib/utils/iter/projection.hpp"

namespace dezova {

namespace {

constexpr SoundingVariable kVariables[] = {SoundingVariable::Tmp, SoundingVariable::Dpt,
                                           SoundingVariable::Ugrd, SoundingVariable::Vgrd};
constexpr std::size_t kDownloadsInFlight = 8;
// Counted after incomplete and below-ground levels have been removed.
constexpr std::size_t kMinLevels = 3;

}  // namespace

std::string_view sounding_variable_name(SoundingVariable v) {
  switch (v) {
    case SoundingVariable::Tmp:
      return "TMP";
    case SoundingVariable::Dpt:
      return "DPT";
    case SoundingVariable::Ugrd:
      return "UGRD";
    case SoundingVariable::Vgrd:
      return "VGRD";
  }
  return "";
}

std::vector<SoundingFieldRange> sounding_field_ranges(std::string_view idx) {
  std::vector<SoundingFieldRange> out;
  for (const auto level : kSoundingLevelsHpa) {
    const auto level_text = fmt::format("{} mb", level);
    // A record missing from the index adds no range and is no error here; its level is later
    // dropped as incomplete.
    for (const auto v : kVariables)
      if (const auto r = find_idx_byte_range(idx, sounding_variable_name(v), level_text))
        out.push_back({v, r->start, level, r->end});
  }
  return out;
}

std::string sounding_grib_url(base::SysTime run, std::uint8_t forecast_hour) {
  return regional_model_grib_url(RegionalModel::HrrrPressure, run, forecast_hour);
}

base::Result<std::vector<SoundingLevel>> assemble_sounding_levels(const std::vector<SoundingSample>& samples,
                                                                  std::optional<double> surface_hpa) {
  std::map<std::uint32_t, std::array<std::optional<double>, 4>> by_level;
  // The enumerator's value is the slot. Slots 0 and 1 are converted from kelvin below and 2 and 3
  // are taken as wind, so the enumerators must keep that order. A repeated sample replaces the
  // earlier one.
  for (const auto& s : samples) by_level[s.level_hpa][static_cast<std::size_t>(s.variable)] = s.value;
  std::vector<SoundingLevel> out;
  // The map is sorted by rising pressure, so walking it backwards puts the level nearest the
  // ground first. Given samples at 1000, 975 and 950 hPa and a surface pressure of 962, the
  // profile starts at 950.
  for (auto it = by_level.rbegin(); it != by_level.rend(); ++it) {
    const auto& [level, v] = *it;
    if (!v[0] || !v[1] || !v[2] || !v[3]) continue;
    const double p = static_cast<double>(level);
    // A pressure level above the surface pressure is below the ground: the
    // model extrapolates it, and a surface parcel must start at the ground.
    if (surface_hpa && p > *surface_hpa) continue;
    out.push_back({p, *v[0] - 273.15, *v[1] - 273.15, *v[2], *v[3]});
  }
  if (out.size() < kMinLevels) return base::fail("sounding has too few complete levels");
  return out;
}

base::Result<ModelSounding> fetch_sounding_for_run(const base::HttpClient& client, double lon, double lat,
                                                   base::SysTime run, std::uint8_t forecast_hour) {
  const std::string grib_url = sounding_grib_url(run, forecast_hour);
  const auto idx = fetch_model_index_text(client, grib_url + ".idx");
  if (!idx) return base::fail(idx.error());
  const auto ranges = sounding_field_ranges(*idx);
  // The surface pressure rides along with the levels; without it every level
  // is kept, as the file gives it.
  const auto surface = find_idx_byte_range(*idx, "PRES", "surface");
  // The surface pressure, when the index has it, is the extra job at the end.
  const std::size_t jobs = ranges.size() + (surface ? 1 : 0);
  // Any failure, thrown or returned, becomes an empty value, so one bad record costs its level and
  // not the sounding.
  const auto sample = [&](const IdxByteRange& r) -> std::optional<double> {
    try {
      const auto bytes = fetch_record_bytes(client, grib_url, r);
      if (!bytes) return std::nullopt;
      const auto v = sample_grib_point_job(*bytes, lon, lat);
      return v ? std::optional(*v) : std::nullopt;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };
  auto values = run_bounded<std::optional<double>>(jobs, kDownloadsInFlight, [&](std::size_t i) {
    return i < ranges.size() ? sample({ranges[i].start, ranges[i].end}) : sample(*surface);
  });
  std::vector<SoundingSample> samples;
  // Results are matched to ranges by job index; a surface result, if there is one, lies beyond
  // this loop.
  for (std::size_t i = 0; i < ranges.size(); ++i)
    samples.push_back({ranges[i].variable, ranges[i].level_hpa, values[i]});
  std::optional<double> surface_hpa;
  // The last value is the surface pressure only if that job was added, so this is tested first; it
  // also keeps back() off an empty list. 96200 Pa becomes 962 hPa.
  if (surface && values.back()) surface_hpa = *values.back() / 100.0;  // Pa
  auto levels = assemble_sounding_levels(samples, surface_hpa);
  if (!levels) return base::fail(levels.error());
  return ModelSounding{std::move(*levels), lon, lat, run, forecast_hour};
}

// Starts an hour back: at 14:20 the runs are 13, 12, 11, 10, 09 and 08 UTC.
std::vector<SoundingCandidate> sounding_candidates(base::SysTime now, std::uint8_t wanted_hour) {
  std::vector<SoundingCandidate> out;
  for (int back = 1; back <= 6; ++back) {
    const auto run = std::chrono::floor<std::chrono::hours>(now - std::chrono::hours(back));
    const auto hour = (run - std::chrono::floor<std::chrono::days>(run)).count();
    // Runs at 00, 06, 12 and 18 UTC are taken to reach 48 hours, the others 18. A wish for hour 30
    // becomes 18 for the 13 UTC run but stays 30 for 12 UTC.
    const std::uint8_t longest = hour % 6 == 0 ? 48 : 18;
    out.push_back(
        {std::chrono::time_point_cast<std::chrono::milliseconds>(run), std::min(wanted_hour, longest)});
  }
  return out;
}

base::Result<ModelSounding> fetch_model_sounding(const base::HttpClient& client, double lon, double lat,
                                                 std::uint8_t forecast_hour, const base::Clock& clock) {
  ModelRunFailures failures(RegionalModel::Hrrr);
  // The first run that gives a profile wins, even if its hour was shortened; the result carries
  // the run and hour really used. The reasons of the failed runs are gathered and reported only if
  // none succeeds.
  for (const auto& c : sounding_candidates(clock.now(), forecast_hour)) {
    auto s = fetch_sounding_for_run(client, lon, lat, c.run, c.forecast_hour);
    if (s) return s;
    failures.add(c.run, c.forecast_hour, std::move(s.error()));
  }
  return base::fail(failures.text());
}

base::Result<ModelSounding> fetch_model_sounding_analysis(const base::HttpClient& client, double lon,
                                                          double lat, const base::Clock& clock) {
  // Forecast hour 0 lies within every run's reach, so it is never shortened.
  return fetch_model_sounding(client, lon, lat, 0, clock);
}

}  // namespace dezova
