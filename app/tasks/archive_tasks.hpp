#pragma once
// The four short archive tasks of a map pane: the day's frame list, one
// volume by key, one volume ahead of the animation, and the newest volume
// with one fall-back. Each blocks (run it on the runtime), answers once on
// the radar-data channel and asks for a repaint; the frame list reports its
// failure in the task error list instead.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/tasks/radar_messages.hpp"
#include "base/clock.hpp"
#include "base/runtime.hpp"

namespace gustline {

// The time in an archive key: bytes 4-11 YYYYMMDD, byte 12 any single-byte
// separator, bytes 13-18 HHMMSS, anything after ignored. None when shorter
// than 19 bytes, when a part does not read, or when a multi-byte character
// straddles the separator or the end of the time.
std::optional<base::SysTime> parse_compact_timestamp(std::string_view text);

// The archive's own spelling of a volume key: four letters or digits, the
// date, '_', the time, then letters, digits or '_'. Keys from a listing that
// do not have it never reach a pane, a request or a file name.
bool is_archive_volume_key(std::string_view key);

// The archive keys of `site` for `date`. Failure: one task error
// "Archive frame list" with "SITE YYYY-MM-DD: error"; nothing sent.
void run_frame_list_task(const RadarReply& reply, std::string site, std::size_t pane,
                         std::chrono::sys_days date, const base::Clock& clock = base::clock());

// One archived volume through the volume cache: Volume or LoadFailed. With
// `first_sweep_tilt`, the cuts of that tilt go ahead as a FirstSweep as soon
// as they are decoded (none for a volume without a pattern or that tilt).
void run_archive_volume_task(const RadarReply& reply, base::Runtime& runtime, std::string key,
                             std::string site, std::size_t pane,
                             std::optional<std::filesystem::path> cache_dir,
                             const base::Clock& clock = base::clock(),
                             std::optional<std::size_t> first_sweep_tilt = std::nullopt);

// One volume of the animation loop: Prefetched, or PrefetchFailed (nothing
// is shown for it; the window only waits before it asks again).
void run_prefetch_volume_task(const RadarReply& reply, base::Runtime& runtime, std::string key,
                              std::string site, std::size_t pane,
                              std::optional<std::filesystem::path> cache_dir);

// The newest archived volume of `site` (today's listing, then yesterday's,
// two candidates), read from the disk cache when it is there whole, else
// downloaded and stored: Unchanged when it is `shown` (the newest volume the
// pane holds, so nothing is fetched), Volume, or LoadFailed with the first
// download's error after the second candidate also failed. `first_sweep_tilt` as above, for
// each candidate downloaded.
void run_newest_volume_task(const RadarReply& reply, base::Runtime& runtime, std::string site,
                            std::optional<std::string> shown, std::size_t pane,
                            std::optional<std::filesystem::path> cache_dir,
                            const base::Clock& clock = base::clock(),
                            std::optional<std::size_t> first_sweep_tilt = std::nullopt);

}  // namespace gustline
