#pragma once
// How the async side hands CPU-bound work to the blocking pool: the decode of
// a downloaded Level II volume, and background jobs whose value goes to the
// frame over a channel.

#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/channel.hpp"
#include "base/result.hpp"
#include "base/runtime.hpp"
#include "radar-archive/scan.hpp"
#include "radar-archive/volume/decode.hpp"
#include "radar-archive/volume/records.hpp"

namespace dezova {

// What a gzip-wrapped volume may inflate to. A whole uncompressed volume of
// the busiest pattern is under 100 MB; past this the stream is refused rather
// than allowed to exhaust memory.
inline constexpr std::size_t kMaxUnwrappedVolumeBytes = std::size_t{256} << 20;

// Decodes one downloaded volume, unwrapping gzip first. A volume that gives
// no site position (the legacy format) takes it from the site table by its
// header's identifier. Blocking: run it on the blocking pool. Errors are the
// text a user reads.
base::Result<radar_archive::RadarScan> archive_decode_job(radar_archive::Bytes bytes);

// The same with the first sweep handed over before the volume
// (radar_archive::decode_archive_volume_sweep_first): `first` gets the scan
// of the cuts `wanted` picks, placed like the whole one, on a decoding
// thread; Continue goes on to the whole volume, Stop makes that scan the
// job's value. This is the entry point for a caller that shows one sweep
// while the rest decodes.
base::Result<radar_archive::RadarScan> archive_decode_job(radar_archive::Bytes bytes,
                                                          const radar_archive::WantedElevations& wanted,
                                                          const radar_archive::FirstSweepHandler& first);

// The cuts `wanted` picks and nothing more: what a job that draws one sweep
// needs. The whole volume when the pattern names no such cut.
base::Result<radar_archive::RadarScan> archive_first_sweep_job(radar_archive::Bytes bytes,
                                                               const radar_archive::WantedElevations& wanted);

// The text a user reads for a decode error: its display text and, where
// there is one, the reader's own text of what failed.
std::string decode_error_text(const radar_archive::RadarDataError& error);

// The site table's entry for an identifier as a scan's site; nothing for an
// unknown one.
std::optional<radar_archive::RadarSite> tabled_radar_site(std::string_view identifier);

// Moves the bytes into archive_decode_job on the runtime's blocking pool, for
// a caller that is not itself a task of that pool (a pool task that awaited
// this future could wait for ever behind others doing the same). An abandoned
// future leaves the job to finish alone.
std::future<base::Result<radar_archive::RadarScan>> start_archive_decode(base::Runtime& runtime,
                                                                         radar_archive::Bytes bytes);

// The whole of one gzip stream, inflated; the error is the decompressor's text.
base::Result<radar_archive::Bytes> gunzip(radar_archive::ByteView bytes, std::size_t max_bytes);

// Runs `job` on the blocking pool and sends the value it produces, if any, to
// `sender`. A job that throws sends nothing and the program goes on; a value
// whose receiver has gone is dropped. Returns at once.
template <class Job, class T = typename std::invoke_result_t<Job&>::value_type>
void spawn_blocking_to_channel(base::Runtime& runtime, Job job, std::shared_ptr<base::Channel<T>> sender) {
  runtime.spawn_blocking([job = std::move(job), sender = std::move(sender)]() mutable {
    std::optional<T> value;
    try {
      value = job();
    } catch (...) {
      return;
    }
    if (value) sender->send(std::move(*value));
  });
}

}  // namespace dezova
