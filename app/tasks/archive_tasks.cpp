#include "app/tasks/archive_tasks.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>

#include "app/tasks/task_errors.hpp"
#include "base/debug_text.hpp"
#include "base/log.hpp"
#include "dezova/radar/archive_fetch.hpp"
#include "radar-archive/volume/decode.hpp"

namespace gustline {

namespace {

constexpr std::string_view kArchiveTasksLog = "gustline::app";

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_alnum(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::optional<unsigned> archive_tasks_digits(std::string_view text, std::size_t at, std::size_t n) {
  unsigned v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (!is_digit(text[i])) return std::nullopt;
    v = v * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return v;
}

// The volume time of a key, or now when the key carries none.
base::SysTime volume_time(std::string_view key, const base::Clock& clock) {
  return parse_compact_timestamp(key).value_or(clock.now());
}

// What a volume task asks the decoder to hand over first: the cuts of the
// tilt, as a FirstSweep for the volume `key` of the pane.
struct FirstSweepAsk {
  const RadarReply* reply = nullptr;
  std::string_view site;
  std::size_t pane = 0;
  std::size_t tilt = 0;
  base::SysTime time;
};

base::Result<radar_archive::RadarScan> download_checked(
    base::Runtime& runtime, const std::string& key, const std::optional<std::filesystem::path>& cache_dir,
    dezova::level2::VolumeCacheUse use = dezova::level2::VolumeCacheUse::ReadAndStore,
    const std::optional<FirstSweepAsk>& first = std::nullopt) {
  if (!is_archive_volume_key(key)) return base::fail(fmt::format("not an archive volume key: {}", key));
  if (!first) return dezova::level2::download_level2_volume(runtime, key, cache_dir, {}, use);
  const std::size_t tilt = first->tilt;
  const radar_archive::WantedElevations wanted = [tilt](const radar_archive::CoveragePattern& p) {
    return radar_archive::first_cuts_at_tilt(p, tilt);
  };
  // On a decoding thread, the other records decoding meanwhile: one copy of
  // the cuts (their gate words are shared, not copied) and a send.
  const auto hand_over = [&](const radar_archive::RadarScan& scan) {
    first->reply->send(radar_fetch::FirstSweep{std::string(first->site), key, scan, first->pane, first->time, tilt});
  };
  return dezova::level2::download_level2_volume(runtime, key, cache_dir, wanted, use, hand_over);
}

}  // namespace

std::optional<base::SysTime> parse_compact_timestamp(std::string_view text) {
  if (text.size() < 19) return std::nullopt;
  // Byte 4 and 13 must be digits (so they start a character); 12 and 19 must not continue one.
  if (is_continuation(text[12]) || (text.size() > 19 && is_continuation(text[19]))) return std::nullopt;
  const auto year = archive_tasks_digits(text, 4, 4), month = archive_tasks_digits(text, 8, 2),
             day = archive_tasks_digits(text, 10, 2);
  const auto hour = archive_tasks_digits(text, 13, 2), minute = archive_tasks_digits(text, 15, 2),
             second = archive_tasks_digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(*year)),
                                         std::chrono::month(*month), std::chrono::day(*day)};
  if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  return std::chrono::sys_days(date) + std::chrono::hours(*hour) + std::chrono::minutes(*minute) +
         std::chrono::seconds(*second);
}

bool is_archive_volume_key(std::string_view key) {
  // Volumes archived before 2016 are gzip files named so.
  if (key.ends_with(".gz")) key.remove_suffix(3);
  if (key.size() < 19) return false;
  for (std::size_t i = 0; i < 4; ++i)
    if (!is_alnum(key[i])) return false;
  for (std::size_t i = 4; i < 12; ++i)
    if (!is_digit(key[i])) return false;
  if (key[12] != '_') return false;
  for (std::size_t i = 13; i < 19; ++i)
    if (!is_digit(key[i])) return false;
  return std::all_of(key.begin() + 19, key.end(), [](char c) { return is_alnum(c) || c == '_'; });
}

void run_frame_list_task(const RadarReply& reply, std::string site, std::size_t pane,
                         std::chrono::sys_days date, const base::Clock& clock) {
  auto keys = dezova::level2::list_level2_volumes(site, date, clock);
  if (!keys) {
    auto error = fmt::format("{} {:%Y-%m-%d}: {}", site, date, keys.error());
    log_task_failure("Archive frame list", error);
    // The pane learns of it too, so it can ask again later.
    reply.send(radar_fetch::FrameListFailed{std::move(site), std::move(error), pane, date});
    return;
  }
  std::erase_if(*keys, [&](const std::string& key) {
    if (is_archive_volume_key(key)) return false;
    base::log_warn(kArchiveTasksLog, "archive listing of {}: skipping key {}", site, base::debug_quoted(key));
    return true;
  });
  reply.send(radar_fetch::FrameList{std::move(site), std::move(*keys), pane, date});
}

void run_archive_volume_task(const RadarReply& reply, base::Runtime& runtime, std::string key,
                             std::string site, std::size_t pane,
                             std::optional<std::filesystem::path> cache_dir, const base::Clock& clock,
                             std::optional<std::size_t> first_sweep_tilt) {
  const base::SysTime time = volume_time(key, clock);
  std::optional<FirstSweepAsk> first;
  if (first_sweep_tilt) first = FirstSweepAsk{&reply, site, pane, *first_sweep_tilt, time};
  auto scan = download_checked(runtime, key, cache_dir, dezova::level2::VolumeCacheUse::ReadAndStore, first);
  if (scan)
    reply.send(radar_fetch::Volume{std::move(site), std::move(key), std::move(*scan), pane, time});
  else
    reply.send(radar_fetch::LoadFailed{std::move(site), std::move(scan.error()), pane, std::move(key)});
}

void run_prefetch_volume_task(const RadarReply& reply, base::Runtime& runtime, std::string key,
                              std::string site, std::size_t pane,
                              std::optional<std::filesystem::path> cache_dir) {
  auto scan = download_checked(runtime, key, cache_dir);
  if (!scan)
    return reply.send(radar_fetch::PrefetchFailed{std::move(site), std::move(key), std::move(scan.error()), pane});
  reply.send(radar_fetch::Prefetched{std::move(site), std::move(key), std::move(*scan), pane});
}

void run_newest_volume_task(const RadarReply& reply, base::Runtime& runtime, std::string site,
                            std::optional<std::string> shown, std::size_t pane,
                            std::optional<std::filesystem::path> cache_dir, const base::Clock& clock,
                            std::optional<std::size_t> first_sweep_tilt) {
  // A volume already on disk, and whole there, is read rather than
  // downloaded again; one downloaded is stored: the loop's frames find it,
  // and the Storage page counts what was downloaded.
  constexpr auto kReadFirst = dezova::level2::VolumeCacheUse::ReadAndStore;
  const auto today = std::chrono::floor<std::chrono::days>(clock.now());
  std::vector<std::string> candidates;
  for (auto day : {today, today - std::chrono::days(1)}) {
    if (candidates.size() >= 2) break;
    auto keys = dezova::level2::list_archive_day(site, day, clock);
    if (!keys) return reply.send(radar_fetch::LoadFailed{std::move(site), std::move(keys.error()), pane});
    for (auto it = keys->rbegin(); it != keys->rend() && candidates.size() < 2; ++it)
      candidates.push_back(*it);
  }
  if (candidates.empty()) {
    std::string error = fmt::format("no volumes for {} today or yesterday", site);
    return reply.send(radar_fetch::LoadFailed{std::move(site), std::move(error), pane});
  }
  if (candidates[0] == shown) return reply.send(radar_fetch::Unchanged{std::move(site), pane});

  const auto first_of = [&](const std::string& key) -> std::optional<FirstSweepAsk> {
    if (!first_sweep_tilt) return std::nullopt;
    return FirstSweepAsk{&reply, site, pane, *first_sweep_tilt, volume_time(key, clock)};
  };
  // The pane keeps its frame on screen and says a newer one is on its way.
  reply.send(radar_fetch::NewestFetching{site, candidates[0], pane, volume_time(candidates[0], clock)});
  const auto newest_time = volume_time(candidates[0], clock);
  auto first = download_checked(runtime, candidates[0], cache_dir, kReadFirst, first_of(candidates[0]));
  if (first)
    return reply.send(
        radar_fetch::Volume{std::move(site), candidates[0], std::move(*first), pane, newest_time, true});
  // A head volume still being written is expected while the radar scans; any
  // other failure (the store's error, a page in its place) is the pane's news
  // now, after the volume before it, which the pane may still show meanwhile.
  const bool writing = is_incomplete_volume_error(first.error());
  if (candidates.size() > 1 && candidates[1] != shown) {
    base::log_debug(kArchiveTasksLog, "newest volume unusable ({}); falling back to {}", first.error(),
                    candidates[1]);
    if (auto second = download_checked(runtime, candidates[1], cache_dir, kReadFirst, first_of(candidates[1]))) {
      const auto time = volume_time(candidates[1], clock);
      reply.send(radar_fetch::Volume{site, candidates[1], std::move(*second), pane, time, true});
      if (writing) return;
    }
  }
  // The error line names the volume that failed, whatever failed in it.
  std::string error = std::move(first.error());
  if (error.find(candidates[0]) == std::string::npos) error = candidates[0] + ": " + error;
  reply.send(radar_fetch::LoadFailed{std::move(site), std::move(error), pane, std::nullopt, newest_time});
}

}  // namespace gustline
