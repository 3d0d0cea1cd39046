/*
 * Joins the German weather service's single-sweep files for one radar into a volume. The site is
 * looked up in two tables, one for its position and one for its file path; the sweep files are
 * then loaded in parallel, cut to the newest scan cycle, sorted by elevation and numbered. A file
 * that cannot be had or decoded is left out, and the call fails only for an unknown site or when
 * no sweep remains.
 */
#include "dezova/products/european.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <future>

#include <fmt/chrono.h>
#include <fmt/core.h>

#include "base/ascii.hpp"
#include "base/log.hpp"
#include "dezova/features/radar_sites.hpp"
#include "dezova/products/odim.hpp"

namespace dezova {
namespace {

constexpr std::string_view kEuropeanLog = "dezova::dwd";
// The files are those of a volume scan repeated every five minutes.
using VolumeCycle = std::chrono::duration<std::int64_t, std::ratio<300>>;

constexpr DwdPath kDwdPaths[] = {
    {"DEAS", "asb", 10103}, {"DEBO", "boo", 10132}, {"DEDR", "drs", 10488}, {"DEEI", "eis", 10780},
    {"DEES", "ess", 10410}, {"DEFB", "fbg", 10908}, {"DEFL", "fld", 10440}, {"DEHN", "hnr", 10339},
    {"DEIS", "isn", 10873}, {"DEME", "mem", 10950}, {"DENE", "neu", 10557}, {"DENH", "nhb", 10605},
    {"DEOF", "oft", 10629}, {"DEPR", "pro", 10392}, {"DERO", "ros", 10169}, {"DETU", "tur", 10832},
    {"DEUM", "umd", 10356},
};

// Serves both the site table and the path table, which share an `id` member. The case of the site
// does not matter, and the result points into the table itself.
template <class Row>
const Row* find_row(std::span<const Row> rows, std::string_view site) {
  for (const auto& row : rows)
    if (base::ascii_iequals(row.id, site)) return &row;
  return nullptr;
}

// Maps a float's bits to an integer that sorts like the number. Negative values have all bits
// flipped, others only gain the top bit: -1 (0xBF800000) becomes 0x407FFFFF and 1 (0x3F800000)
// becomes 0xBF800000, so -1 sorts first.
std::uint32_t total_order_key(float f) {
  const auto bits = std::bit_cast<std::uint32_t>(f);
  return (bits & 0x8000'0000u) ? ~bits : bits | 0x8000'0000u;
}

}  // namespace

std::span<const DwdPath> dwd_paths() {
  return kDwdPaths;
}

// The index is padded to two digits: for DEAS and index 3 the file name holds
// "th_03-LATEST-asb-10103-hd5".
std::string dwd_sweep_url(const DwdPath& path, unsigned index) {
  return fmt::format("{}/{}/unfiltered/ras07-vol5minng01_sweeph5onem_th_{:02}-LATEST-{}-{}-hd5",
                     kDwdSweepRoot, path.code, index, path.code, path.station);
}

radar_archive::RadarSite radar_site_metadata(const RadarSite& row) {
  radar_archive::RadarSite s;
  // Copies at most four characters; a shorter id leaves the remaining ones as they were
  // initialised.
  std::copy_n(row.id.begin(), std::min<std::size_t>(4, row.id.size()), s.identifier.begin());
  s.latitude_deg = row.lat;
  s.longitude_deg = row.lon;
  s.height_m = static_cast<std::int16_t>(row.elevation);
  return s;
}

// Unlike a plain "<", this gives NaN a fixed place too, so a sort with it keeps a valid order
// whatever the angles are.
bool elevation_total_less(float a, float b) {
  return total_order_key(a) < total_order_key(b);
}

radar_archive::CoveragePattern unlisted_coverage_pattern(std::uint16_t number) {
  radar_archive::CoveragePattern p;
  p.number = number;
  p.kind = radar_archive::CoveragePatternKind::Other;
  p.velocity_resolution_mps = 0.5f;
  p.version = 1;
  return p;
}

std::optional<EuropeanRadarSweep> fetch_european_radar_sweep(const base::HttpClient& client,
                                                             std::string url) {
  // The status is not looked at: an error page fails the decode below and is reported there.
  auto response = client.get(url);
  if (!response) return std::nullopt;
  std::vector<std::uint8_t> bytes(response->body.begin(), response->body.end());
  response->body.clear();
  auto scan = read_odim_volume(std::move(bytes));
  if (!scan) {
    base::log_warn(kEuropeanLog, "dwd: skipping {}: {}", url, scan.error());
    return std::nullopt;
  }
  // A decoded file is still dropped, without a warning, when it has no sweep, no radials or no
  // time. The check also makes the front() calls below valid.
  if (scan->sweeps.empty() || scan->sweeps.front().radials.empty() || !scan->volume_time) return std::nullopt;
  EuropeanRadarSweep out;
  out.time = *scan->volume_time;
  out.radials = std::move(scan->sweeps.front().radials);
  // Read from `out`, since the radials have just been moved there; the first radial's angle stands
  // for the whole sweep.
  out.elevation_angle = out.radials.front().elevation_deg;
  return out;
}

base::Result<EuropeanRadarVolume> fetch_european_radar_volume(const base::HttpClient& client,
                                                              std::string_view site) {
  const RadarSite* record = find_row(dwd_sites(), site);
  if (!record) return base::fail(fmt::format("{} is not a DWD radar", site));
  const DwdPath* path = find_row(dwd_paths(), site);
  if (!path) return base::fail(fmt::format("{} has no DWD path", site));

  // Each file is fetched and decoded on a thread of its own, so a slow
  // download or decode holds up no other.
  std::vector<std::future<std::optional<EuropeanRadarSweep>>> pending;
  // The launch policy asks for real threads rather than work put off until get(). The client is
  // captured by reference, which holds because the futures are waited for before this function
  // returns, even when an exception leaves it: a future from std::async blocks in its destructor.
  for (unsigned i = 0; i < kDwdSweepFiles; ++i)
    pending.push_back(std::async(std::launch::async, [&client, url = dwd_sweep_url(*path, i)]() mutable {
      return fetch_european_radar_sweep(client, std::move(url));
    }));
  std::vector<EuropeanRadarSweep> sweeps;
  // Results are taken in file order, not in order of arrival, so the outcome does not depend on
  // download speed.
  for (auto& f : pending)
    if (auto s = f.get()) sweeps.push_back(std::move(*s));
  if (sweeps.empty()) return base::fail(fmt::format("no decodable DWD sweeps for {}", site));

  // The time is copied out here, before the erase and the sort below move the elements. The list
  // is not empty at this point, so there is an element to read.
  const auto newest = std::max_element(sweeps.begin(), sweeps.end(), [](const auto& a, const auto& b) {
                        return a.time < b.time;
                      })->time;
  // Files left over from the scan before are no sweeps of this volume.
  const auto cycle = std::chrono::floor<VolumeCycle>(newest);
  // Times are compared by the five-minute slot they fall in: if the newest is 12:07, its slot
  // starts at 12:05 and a sweep of 12:02 goes. The newest sweep itself stays, so the list cannot
  // become empty.
  std::erase_if(
      sweeps, [&](const EuropeanRadarSweep& s) { return std::chrono::floor<VolumeCycle>(s.time) != cycle; });
  // Stable, so sweeps of equal angle keep their file order.
  std::stable_sort(sweeps.begin(), sweeps.end(), [](const auto& a, const auto& b) {
    return elevation_total_less(a.elevation_angle, b.elevation_angle);
  });

  EuropeanRadarVolume out;
  out.time = newest;
  out.label = fmt::format("{}-{:%Y%m%d%H%M%S}", site, std::chrono::floor<std::chrono::seconds>(newest));
  auto& scan = out.scan;
  scan.coverage_pattern = unlisted_coverage_pattern(0);
  scan.volume_time = newest;
  scan.site = radar_site_metadata(*record);
  for (std::size_t k = 0; k < sweeps.size(); ++k) {
    radar_archive::RadarSweep sweep;
    // Numbers count from 1 in rising elevation, after the sort, and so need not match the file
    // index.
    sweep.elevation_number = static_cast<std::uint8_t>(k + 1);
    sweep.radials = std::move(sweeps[k].radials);
    // Each file numbers its one sweep 1; in the joined volume the radials carry their sweep's number.
    for (auto& r : sweep.radials) r.elevation_number = sweep.elevation_number;
    scan.sweeps.push_back(std::move(sweep));
  }
  return out;
}

}  // namespace dezova
