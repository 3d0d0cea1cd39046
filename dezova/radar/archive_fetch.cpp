#include "dezova/radar/archive_fetch.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <oneapi/tbb/task_arena.h>

#include "base/exception_words.hpp"
#include "base/fs.hpp"
#include "base/log.hpp"
#include "base/side_by_side.hpp"
#include "dezova/features/radar_sites.hpp"
#include "dezova/radar/decode_tasks.hpp"
#include "dezova/radar/volume_cache.hpp"
#include "radar-archive/aws/archive.hpp"
#include "radar-archive/aws/object_store.hpp"

namespace dezova::level2 {

namespace {

using radar_archive::volume_scan_time;

struct CachedListing {
  base::SysTime stored;
  std::vector<std::string> names;
};

// A listing being asked: callers of the same day meanwhile wait for its
// answer instead of asking the store again (a pane's frame list and its
// first newest-volume poll start together).
struct ListingFlight {
  bool done = false;
  base::Result<std::vector<std::string>> answer = base::fail("listing not answered");
};

using ListingKey = std::pair<std::string, std::chrono::sys_days>;

std::mutex g_listing_mutex;
std::condition_variable g_listing_answered;
std::map<ListingKey, CachedListing>& listing_cache() {
  static auto* cache = new std::map<ListingKey, CachedListing>();
  return *cache;
}
std::map<ListingKey, std::shared_ptr<ListingFlight>>& listing_flights() {
  static auto* flights = new std::map<ListingKey, std::shared_ptr<ListingFlight>>();
  return *flights;
}

constexpr auto kListingFreshness = std::chrono::seconds(20);
// No download is larger (the store's volume cap), so no cached volume is.
constexpr std::uint64_t kMaxCachedVolumeBytes = radar_archive::kVolumeBodyCap;

std::string day_text(std::chrono::sys_days date) {
  return fmt::format("{:%Y-%m-%d}", date);
}

}  // namespace

namespace {

base::Result<std::vector<std::string>> ask_archive_day(std::string_view site, std::chrono::sys_days date) {
  auto listed = radar_archive::list_files(site, date);
  if (!listed)
    return base::fail(
        fmt::format("{}{} volumes of {}: {}", kListingFailedPrefix, site, day_text(date), describe(listed.error())));
  auto names = std::move(*listed);
  std::erase_if(names, [](const std::string& n) { return n.ends_with("_MDM"); });
  // Stable: names without a scan time first, ties keep the store's order.
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return volume_scan_time(a) < volume_scan_time(b);
  });
  return names;
}

}  // namespace

base::Result<std::vector<std::string>> list_archive_day(std::string_view site, std::chrono::sys_days date,
                                                        const base::Clock& clock) {
  const ListingKey key(std::string(site), date);
  std::shared_ptr<ListingFlight> flight;
  {
    std::unique_lock lock(g_listing_mutex);
    auto& cache = listing_cache();
    if (auto it = cache.find(key); it != cache.end()) {
      auto elapsed = std::chrono::floor<std::chrono::seconds>(clock.now() - it->second.stored);
      // A stored instant later than now (the clock stepped back) counts as fresh.
      if (elapsed < kListingFreshness) return it->second.names;
    }
    auto& flights = listing_flights();
    if (auto it = flights.find(key); it != flights.end()) {
      // Its answer, whichever it is: a failure shared is one request, not two.
      const std::shared_ptr<ListingFlight> shared = it->second;
      g_listing_answered.wait(lock, [&] { return shared->done; });
      return shared->answer;
    }
    flight = std::make_shared<ListingFlight>();
    flights.emplace(key, flight);
  }
  base::Result<std::vector<std::string>> answer = base::fail("listing not answered");
  try {
    answer = ask_archive_day(site, date);
  } catch (const std::exception& e) {
    // Whoever waits for this flight must be told; nothing may leave it open.
    answer = base::fail(
        fmt::format("{}{} volumes of {}: {}", kListingFailedPrefix, site, day_text(date), base::exception_words(e)));
  } catch (...) {
    answer = base::fail(fmt::format("{}{} volumes of {}: the listing failed", kListingFailedPrefix, site,
                                    day_text(date)));
  }
  {
    std::lock_guard lock(g_listing_mutex);
    auto& flights = listing_flights();
    // Still the day's flight: not forgotten by the user meanwhile, whose
    // next listing then asks the store again.
    if (auto it = flights.find(key); it != flights.end() && it->second == flight) {
      flights.erase(it);
      if (answer) listing_cache()[key] = CachedListing{clock.now(), *answer};
    }
    flight->answer = answer;
    flight->done = true;
  }
  g_listing_answered.notify_all();
  return answer;
}

void forget_archive_day(std::string_view site, std::chrono::sys_days date) {
  std::lock_guard lock(g_listing_mutex);
  const ListingKey key(std::string(site), date);
  listing_cache().erase(key);
  // A listing asked before the user asked again is not the answer to it.
  listing_flights().erase(key);
}

base::Result<std::vector<std::string>> list_level2_volumes(std::string_view site, std::chrono::sys_days date,
                                                           const base::Clock& clock) {
  constexpr std::size_t kWanted = 24;
  auto today = list_archive_day(site, date, clock);
  if (!today || today->size() >= kWanted) return today;
  if (date != std::chrono::floor<std::chrono::days>(clock.now())) return today;
  if (date == std::chrono::sys_days::min()) return today;
  auto yesterday = list_archive_day(site, date - std::chrono::days(1), clock);
  if (!yesterday) return today;
  auto take = std::min(kWanted - today->size(), yesterday->size());
  std::vector<std::string> out(yesterday->end() - static_cast<std::ptrdiff_t>(take), yesterday->end());
  out.insert(out.end(), std::make_move_iterator(today->begin()), std::make_move_iterator(today->end()));
  return out;
}

namespace {

// The decode runs on the calling thread, which holds the bytes already: the
// caller is itself a blocking-pool task, and one that waited on the same pool
// for its decode would deadlock once every pool thread held such a wait.
// With `first_cuts` only the cuts it picks are decoded, unless `first_sweep`
// takes them ahead of the whole volume.
base::Result<radar_archive::RadarScan> archive_fetch_decode(
    radar_archive::Bytes bytes, const radar_archive::WantedElevations& first_cuts,
    const std::function<void(const radar_archive::RadarScan&)>& first_sweep, const std::stop_token& stop) {
  try {
    if (!first_cuts) return archive_decode_job(std::move(bytes));
    if (!first_sweep) return archive_first_sweep_job(std::move(bytes), first_cuts);
    return archive_decode_job(std::move(bytes), first_cuts, [&](const radar_archive::RadarScan& scan) {
      // Closing: the rest of the volume is not worth decoding, and the
      // stopped decode's answer (those cuts alone) is never a volume.
      if (stop.stop_requested()) return radar_archive::AfterFirstSweep::Stop;
      first_sweep(scan);
      return radar_archive::AfterFirstSweep::Continue;
    });
  } catch (const std::exception& e) {
    return base::fail(fmt::format("decoding failed: {}", base::exception_words(e)));
  } catch (...) {
    return base::fail("decode task failed");
  }
}

// A web page where a volume should be (a captive portal, a proxy's or a
// mirror's error page served as 200): a volume opens with its binary header,
// never with markup, and decoding the page would only name a record length
// read out of its text.
bool archive_fetch_is_page(const radar_archive::Bytes& bytes) {
  std::size_t at = 0;
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) at = 3;
  while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n'))
    ++at;
  return at < bytes.size() && bytes[at] == '<';
}

// What came back, named with the volume: a failed download, or a page.
base::Result<radar_archive::Bytes> archive_fetch_download(std::string_view name) {
  auto downloaded = radar_archive::download_file(name);
  if (!downloaded) return base::fail(fmt::format("downloading {}: {}", name, describe(downloaded.error())));
  if (archive_fetch_is_page(*downloaded))
    return base::fail(fmt::format("downloading {}: {}", name, kPageNotVolume));
  return std::move(*downloaded);
}

base::Result<radar_archive::RadarScan> archive_fetch_stopped(std::string_view name) {
  return base::fail(fmt::format("{} not read: the program is closing", name));
}

std::int64_t elapsed_ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// A volume whose header names no site is placed by its object name.
void place_by_name(base::Result<radar_archive::RadarScan>& scan, std::string_view name) {
  if (scan && !scan->site)
    scan->site = tabled_radar_site(name.substr(0, std::min<std::size_t>(4, name.size())));
}

using VolumeDownload = std::function<base::Result<radar_archive::RadarScan>(std::string_view name)>;

base::Result<radar_archive::RadarScan> latest_level2_volume(std::string_view site, std::chrono::sys_days date,
                                                            const base::Clock& clock,
                                                            const VolumeDownload& download) {
  auto names = list_level2_volumes(site, date, clock);
  if (!names) return std::unexpected(std::move(names.error()));
  if (names->empty()) return base::fail(fmt::format("no volumes for {} on {}", site, day_text(date)));
  auto scan = download(names->back());
  // The day listed fine: the error says which volume failed.
  if (!scan) return base::fail(fmt::format("{}: {}", names->back(), scan.error()));
  return scan;
}

}  // namespace

base::Result<radar_archive::RadarScan> download_level2_volume(
    base::Runtime& runtime, std::string_view name, const std::optional<std::filesystem::path>& cache_dir,
    const radar_archive::WantedElevations& first_cuts, VolumeCacheUse use,
    const std::function<void(const radar_archive::RadarScan&)>& first_sweep) {
  // Jobs queued on the pool still run once shutdown began, and a closing
  // window must not wait for each to download or decode a volume nobody
  // will see.
  const std::stop_token stop = runtime.stop_token();
  if (stop.stop_requested()) return archive_fetch_stopped(name);
  // A name that is not the archive's own spelling never becomes a path.
  std::optional<std::filesystem::path> cache_path;
  if (cache_dir && radar_archive::is_archive_volume_name(name)) cache_path = *cache_dir / "volumes" / name;
  base::Result<radar_archive::RadarScan> scan = base::fail("volume not read");
  // What the volume's wait is made of, told in the log: reading or
  // downloading it, decoding it, and when its first cuts were handed over.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point started = Clock::now();
  std::atomic<std::int64_t> first_ms{-1};
  std::function<void(const radar_archive::RadarScan&)> hand_over;
  if (first_sweep)
    hand_over = [&](const radar_archive::RadarScan& cuts) {
      first_ms.store(elapsed_ms(started), std::memory_order_relaxed);
      first_sweep(cuts);
    };
  bool decoded_from_cache = false;
  if (cache_path && use == VolumeCacheUse::ReadAndStore) {
    if (auto file = base::read_regular_file_bytes(*cache_path, kMaxCachedVolumeBytes)) {
      scan = archive_fetch_decode(std::move(*file), first_cuts, hand_over, stop);
      // A cached file that does not decode (damaged on disk), decodes only
      // in part (cut short by a write that never finished) or holds another
      // radar's volume would show the same on every later call: download it
      // afresh instead. A whole one is never downloaded again.
      decoded_from_cache = scan.has_value() && !scan->partial &&
                           (!scan->site || radar_archive::site_identifier(*scan->site) == name.substr(0, 4));
    }
  }
  if (!decoded_from_cache) {
    const Clock::time_point asked = Clock::now();
    auto downloaded = archive_fetch_download(name);
    if (!downloaded) return base::fail(std::move(downloaded.error()));
    radar_archive::Bytes bytes = std::move(*downloaded);
    const std::int64_t download_ms = elapsed_ms(asked);
    const std::size_t size = bytes.size();
    if (stop.stop_requested()) return archive_fetch_stopped(name);
    // The stored copy is flushed to disk, which takes a good part of a
    // decode's time: it is written beside the decode rather than before it,
    // and is on disk by the time the call returns.
    std::jthread store;
    if (cache_path) {
      const auto write = [path = *cache_path](const radar_archive::Bytes& b) {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        (void)base::write_file_atomic(path, std::as_bytes(std::span(b)));
      };
      try {
        store = std::jthread([write, copy = bytes] { write(copy); });
      } catch (const std::system_error&) {
        write(bytes);  // no thread to be had: written first, as the call promises
      }
    }
    const Clock::time_point decoding = Clock::now();
    scan = archive_fetch_decode(std::move(bytes), first_cuts, hand_over, stop);
    if (scan) {
      const std::int64_t first = first_ms.load(std::memory_order_relaxed);
      base::log_info("dezova::radar", "radar: {} downloaded in {} ms ({} bytes), decoded in {} ms{}", name,
                     download_ms, size, elapsed_ms(decoding),
                     first < 0 ? std::string() : fmt::format(", first cuts handed over after {} ms", first));
    }
  }
  // A handover cut short by the shutdown answers with its first cuts alone.
  if (first_sweep && stop.stop_requested()) return archive_fetch_stopped(name);
  place_by_name(scan, name);
  return scan;
}

base::Result<radar_archive::RadarScan> download_level2_volume_shared(
    base::Runtime& runtime, std::string_view name, const radar_archive::WantedElevations& first_cuts,
    VolumeCache& cache) {
  const std::stop_token stop = runtime.stop_token();
  if (stop.stop_requested()) return archive_fetch_stopped(name);
  const std::string key(name);
  auto bytes = cache.get(key, [&] { return archive_fetch_download(name); });
  if (!bytes) return base::fail(bytes.error());
  if (stop.stop_requested()) return archive_fetch_stopped(name);
  // The decode takes its bytes whole; the cached ones stay for the next render.
  auto scan = archive_fetch_decode(radar_archive::Bytes(**bytes), first_cuts, {}, stop);
  // Bytes that do not decode, or only in part (a download cut short), would
  // read the same for every later render: the next one downloads afresh.
  if (!scan || scan->partial) cache.forget(key);
  place_by_name(scan, name);
  return scan;
}

std::size_t volumes_side_by_side(std::size_t n) {
  // Each decode spreads its records over every core already; side by side
  // they fill what one leaves idle, and more of them would only hold more
  // volumes in memory at once.
  const auto cores = static_cast<std::size_t>(std::max(1, tbb::this_task_arena::max_concurrency()));
  return std::min({n, cores, kVolumesSideBySide});
}

void download_level2_volumes(
    base::Runtime& runtime, std::span<const std::string> names, const std::optional<std::filesystem::path>& cache_dir,
    const std::function<void(std::size_t, base::Result<radar_archive::RadarScan>)>& each) {
  base::for_each_side_by_side(
      names.size(), volumes_side_by_side(names.size()),
      [&](std::size_t i) { return download_level2_volume(runtime, names[i], cache_dir); },
      [&](std::size_t i, base::Result<radar_archive::RadarScan> scan) { each(i, std::move(scan)); });
}

base::Result<radar_archive::RadarScan> fetch_latest_level2_volume(base::Runtime& runtime,
                                                                  std::string_view site,
                                                                  std::chrono::sys_days date,
                                                                  const base::Clock& clock,
                                                                  const radar_archive::WantedElevations& first_cuts) {
  return latest_level2_volume(site, date, clock, [&](std::string_view name) {
    return download_level2_volume(runtime, name, std::nullopt, first_cuts);
  });
}

base::Result<radar_archive::RadarScan> fetch_latest_level2_volume_shared(
    base::Runtime& runtime, std::string_view site, std::chrono::sys_days date, const base::Clock& clock,
    const radar_archive::WantedElevations& first_cuts, VolumeCache& cache) {
  return latest_level2_volume(site, date, clock, [&](std::string_view name) {
    return download_level2_volume_shared(runtime, name, first_cuts, cache);
  });
}

}  // namespace dezova::level2
