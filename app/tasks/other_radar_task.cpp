/*
 * Gets the current volume of one radar by one of two paths, brings both to the same key, scan and
 * time, and sends a single reply for the pane. One path takes a volume that its fetch returns
 * whole; the other asks for six products in parallel and builds a scan from those that arrive. The
 * previous key is compared only after the fetch, so an unchanged volume still costs the fetch.
 */
#include "app/tasks/other_radar_task.hpp"

#include <algorithm>
#include <array>
#include <future>

#include <fmt/core.h>

#include "base/ascii.hpp"
#include "dezova/features/radar_sites.hpp"
#include "dezova/products/european.hpp"
#include "dezova/products/level3/fetch.hpp"
#include "dezova/products/tdwr.hpp"

namespace gustline {
namespace {

struct TdwrProduct {
  std::string_view code;
  std::uint16_t gate_spacing_m;
};
// A row's position is the number passed to the fetch with its code, so the order of the rows
// matters.
constexpr std::array<TdwrProduct, 6> kTdwrProducts = {
    {{"TZ0", 150}, {"TZ1", 150}, {"TZ2", 150}, {"TV0", 150}, {"TV1", 150}, {"TV2", 150}}};
constexpr std::uint16_t kTdwrPatternNumber = 80;

struct OtherVolume {
  std::string key;
  radar_archive::RadarScan scan;
  base::SysTime time;
};

base::Result<OtherVolume> dwd_volume(const base::HttpClient& client, const std::string& site) {
  auto volume = dezova::fetch_european_radar_volume(client, site);
  if (!volume) return base::fail(volume.error());
  return OtherVolume{std::move(volume->label), std::move(volume->scan), volume->time};
}

base::Result<OtherVolume> tdwr_volume(const base::HttpClient& client, const std::string& site,
                                      const base::Clock& clock) {
  const dezova::RadarSite* row = nullptr;
  for (const auto& r : dezova::tdwr_sites())
    if (base::ascii_iequals(r.id, site)) {
      row = &r;
      break;
    }
  if (!row) return base::fail(fmt::format("{} is not a TDWR", site));
  // Cut from the table's id rather than the caller's text, so the table's spelling is used
  // whatever the case of `site`: an id TXYZ gives XYZ. The id must not be empty, or substr(1)
  // throws.
  const std::string station(row->id.substr(1));
  const auto today = std::chrono::floor<std::chrono::days>(clock.now());

  std::vector<std::future<std::optional<dezova::TdwrTilt>>> pending;
  // The prefix is built on this thread, one per job. The jobs hold `client` by reference, which is
  // sound because futures from std::async wait in their destructors, even when an exception
  // unwinds this function.
  for (unsigned i = 0; i < kTdwrProducts.size(); ++i)
    pending.push_back(std::async(
        std::launch::async,
        [&client, i, prefix = dezova::level3::listing_prefix(station, kTdwrProducts[i].code, today)] {
          return dezova::fetch_tdwr_product(client, prefix, kTdwrProducts[i].code, i,
                                            kTdwrProducts[i].gate_spacing_m);
        }));
  std::vector<dezova::TdwrTilt> tilts;
  // An empty result is skipped, so a missing product costs one tilt and not the volume; get()
  // rethrows what a job threw.
  for (auto& f : pending)
    if (auto t = f.get()) tilts.push_back(std::move(*t));
  std::stable_sort(tilts.begin(), tilts.end(),
                   [](const auto& a, const auto& b) { return a.index < b.index; });

  OtherVolume out;
  std::optional<std::chrono::sys_seconds> newest;
  for (auto& tilt : tilts) {
    // Tilts keep their product's number: a missing product leaves a gap.
    if (tilt.radar_radials)
      out.scan.sweeps.push_back({tilt.elevation_number, std::move(*tilt.radar_radials)});
    const auto t = dezova::tdwr_key_time(tilt.key);
    // The newest tilt names the volume. With times 12:00, 12:04 and 12:04 the second one's key is
    // kept, as an equal time does not replace it. A tilt without radials can still supply the key.
    if (t && (!newest || *t > *newest)) {
      newest = t;
      out.key = tilt.key;
    }
  }
  if (!newest) return base::fail(fmt::format("no TDWR products for {}", site));
  if (out.scan.sweeps.empty()) return base::fail(fmt::format("no decodable TDWR tilts for {}", site));
  out.time = *newest;
  out.scan.volume_time = *newest;
  out.scan.site = dezova::radar_site_metadata(*row);
  out.scan.coverage_pattern = dezova::unlisted_coverage_pattern(kTdwrPatternNumber);
  return out;
}

}  // namespace

void run_other_radar_task(const RadarReply& reply, std::string site, std::optional<std::string> previous_key,
                          const base::HttpClient& client, std::size_t pane, bool is_dwd,
                          const base::Clock& clock) {
  auto volume = is_dwd ? dwd_volume(client, site) : tdwr_volume(client, site, clock);
  if (!volume) {
    reply.send(radar_fetch::LoadFailed{std::move(site), volume.error(), pane});
  } else if (previous_key && *previous_key == volume->key) {
    reply.send(radar_fetch::Unchanged{std::move(site), pane});
  } else {
    reply.send(radar_fetch::Volume{std::move(site), std::move(volume->key), std::move(volume->scan), pane,
                                   volume->time, true});
  }
}

}  // namespace gustline
