#include "dezova/radar/live_merge.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>

namespace dezova {

namespace {

using radar_archive::RadarRadial;
using radar_archive::RadarScan;
using radar_archive::RadarSweep;

// A sweep that begins this long after its partner began is a later cut at the
// same elevation number, not the continuation of the partner.
constexpr std::int64_t kSameSweepWindowMs = 90'000;

bool same_pattern(const radar_archive::CoveragePattern& a, const radar_archive::CoveragePattern& b) {
  if (a.kind != b.kind) return false;
  return a.kind != radar_archive::CoveragePatternKind::Other || a.number == b.number;
}

std::optional<std::int64_t> earliest_time_ms(const RadarSweep& sweep) {
  if (sweep.radials.empty()) return std::nullopt;
  auto it = std::min_element(sweep.radials.begin(), sweep.radials.end(), [](const auto& a, const auto& b) {
    return a.collection_time_ms < b.collection_time_ms;
  });
  return it->collection_time_ms;
}

// |a - b| < the window, without the signed overflow of a plain difference.
bool within_window(std::int64_t a, std::int64_t b) {
  const auto ua = static_cast<std::uint64_t>(a);
  const auto ub = static_cast<std::uint64_t>(b);
  return (a > b ? ua - ub : ub - ua) < static_cast<std::uint64_t>(kSameSweepWindowMs);
}

RadarSweep* first_with_number(std::vector<RadarSweep>& sweeps, std::uint8_t number) {
  auto it = std::find_if(sweeps.begin(), sweeps.end(),
                         [&](const RadarSweep& s) { return s.elevation_number == number; });
  return it == sweeps.end() ? nullptr : &*it;
}

// The partner's radials with the new ones laid over them, one per azimuth
// number, in ascending azimuth number.
void extend_sweep(RadarSweep& partner, RadarSweep&& fresh) {
  std::map<std::uint16_t, RadarRadial> by_azimuth;
  for (auto& r : partner.radials) by_azimuth.insert_or_assign(r.azimuth_number, std::move(r));
  for (auto& r : fresh.radials) by_azimuth.insert_or_assign(r.azimuth_number, std::move(r));
  partner.radials.clear();
  partner.radials.reserve(by_azimuth.size());
  for (auto& [number, r] : by_azimuth) partner.radials.push_back(std::move(r));
}

}  // namespace

LiveMerge merge_live_scan(const RadarScan& published, RadarScan&& decoded) {
  if (!same_pattern(published.coverage_pattern, decoded.coverage_pattern)) {
    auto tilts = radar_archive::scan_tilt_angles(decoded.sweeps);
    return LiveMerge{std::move(decoded), std::move(tilts)};
  }

  LiveMerge out;
  out.scan.coverage_pattern = published.coverage_pattern;
  out.scan.site = published.site;
  // Still the same volume: its time stays, unless the published scan had none.
  out.scan.volume_time = published.volume_time ? published.volume_time : decoded.volume_time;
  out.scan.sweeps = published.sweeps;
  std::vector<std::uint8_t> touched;
  bool later_cut = false;

  for (auto& fresh : decoded.sweeps) {
    const auto number = fresh.elevation_number;
    RadarSweep* partner = first_with_number(out.scan.sweeps, number);
    if (!partner) {
      out.scan.sweeps.push_back(std::move(fresh));
      touched.push_back(number);
      continue;
    }
    if (partner->radials.empty() && fresh.radials.empty()) continue;
    if (partner->radials == fresh.radials) continue;
    auto partner_start = earliest_time_ms(*partner);
    auto fresh_start = earliest_time_ms(fresh);
    if (partner_start && fresh_start && within_window(*partner_start, *fresh_start)) {
      extend_sweep(*partner, std::move(fresh));
    } else {
      later_cut |= partner_start && fresh_start;
      *partner = std::move(fresh);
    }
    touched.push_back(number);
  }
  // A cut that replaced its partner as a later one came from the next volume
  // of the same pattern (the stream keeps showing the previous volume until
  // each of its sweeps is received again): the scan now carries that
  // volume's sweeps, so it carries its time.
  if (later_cut && decoded.volume_time) out.scan.volume_time = decoded.volume_time;
  // What a decode lost stays said for as long as the volume is shown.
  out.scan.partial = published.partial || decoded.partial;
  out.scan.warning = published.warning;
  if (!decoded.warning.empty() && out.scan.warning.find(decoded.warning) == std::string::npos)
    out.scan.warning += (out.scan.warning.empty() ? "" : "; ") + decoded.warning;

  for (auto number : touched) {
    const RadarSweep* sweep = first_with_number(out.scan.sweeps, number);
    if (!sweep) continue;
    if (auto angle = radar_archive::sweep_elevation_deg(*sweep)) out.tilts.push_back(*angle);
  }
  return out;
}

}  // namespace dezova
