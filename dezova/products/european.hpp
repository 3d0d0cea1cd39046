#pragma once
// The newest radar volume of one radar of the German weather service: its
// ten single-sweep ODIM_H5 files, asked for by their fixed "-LATEST-" names on
// the service's open-data server, decoded and joined into one RadarScan.
// Calls block: run them on the runtime.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/http.hpp"
#include "base/result.hpp"
#include "radar-archive/scan.hpp"

namespace dezova {

struct RadarSite;

// The open-data server's sweep tree; tests rewrite it to a loopback server.
inline constexpr std::string_view kDwdSweepRoot = "https://opendata.dwd.de/weather/radar/sites/sweep_vol_z";
inline constexpr unsigned kDwdSweepFiles = 10;

// Where one radar's files are filed: the folder and file-name code, and the
// station number written into the names.
struct DwdPath {
  std::string_view id;
  std::string_view code;
  std::uint16_t station = 0;
};
std::span<const DwdPath> dwd_paths();

// ".../ess/unfiltered/ras07-vol5minng01_sweeph5onem_th_00-LATEST-ess-10410-hd5" for index 0.
std::string dwd_sweep_url(const DwdPath& path, unsigned index);

struct EuropeanRadarSweep {
  radar_archive::ScanTime time;  // the file's nominal date and time
  float elevation_angle = 0;     // of the first radial
  std::vector<radar_archive::RadarRadial> radials;
};

struct EuropeanRadarVolume {
  std::string label;  // "<site as given>-YYYYMMDDHHMMSS" of `time`
  radar_archive::ScanTime time;
  radar_archive::RadarScan scan;
};

// One file's first sweep; nothing when the request fails, the body is no
// ODIM_H5 file (warned under dezova::dwd) or it holds no radial.
std::optional<EuropeanRadarSweep> fetch_european_radar_sweep(const base::HttpClient& client, std::string url);

// The ten files are fetched and decoded side by side. The server renews them
// one by one, so a call can see files of two volume scans: only those of the
// newest scan (the newest file's five-minute cycle) are joined, and the label
// is the newest file's time, so a volume that gained sweeps gets a new label.
// Errors: "<site> is not a DWD radar", "<site> has no DWD path",
// "no decodable DWD sweeps for <site>".
base::Result<EuropeanRadarVolume> fetch_european_radar_volume(const base::HttpClient& client,
                                                              std::string_view site);

// The coverage pattern of a volume from a network without the NEXRAD patterns:
// the unlisted kind with `number`, no cuts, 0.5 m/s velocity resolution, version 1.
radar_archive::CoveragePattern unlisted_coverage_pattern(std::uint16_t number);

// The scan's site record from a row of the site tables: the row's first four
// identifier bytes, its position and height; feedhorn height 0.
radar_archive::RadarSite radar_site_metadata(const RadarSite& row);

// The sweeps' order by the first radial's elevation: IEEE total order, equal
// angles in their given order.
bool elevation_total_less(float a, float b);

}  // namespace dezova
