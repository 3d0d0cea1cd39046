/*
 * Turns the bytes of a radar volume into a scan or an error text. The three-argument
 * archive_decode_job does the work: it unwraps gzip, decodes, and fills in a missing site from the
 * site table. The shorter jobs only choose the elevations and handler passed to it, and
 * start_archive_decode runs the whole-volume form on the blocking pool. The buffer is moved from
 * step to step rather than copied.
 */
#include "dezova/radar/decode_tasks.hpp"

#include <fmt/core.h>
#include <zlib.h>

#include <algorithm>

#include "base/decompress.hpp"
#include "dezova/features/radar_sites.hpp"
#include "radar-archive/volume/decode.hpp"

namespace dezova {

namespace {

std::string too_short(std::size_t n) {
  return fmt::format("volume is {} bytes, too short to be one", n);
}

// The size is tested first, so the two signature bytes are read only when they exist.
bool is_gzip(radar_archive::ByteView b) {
  return b.size() >= 2 && b[0] == 0x1f && b[1] == 0x8b;
}

}  // namespace

base::Result<radar_archive::Bytes> gunzip(radar_archive::ByteView bytes, std::size_t max_bytes) {
  radar_archive::Bytes out;
  // The last argument is four times the input but at least 1 MiB: 100 KiB gives 1 MiB, 10 MiB
  // gives 40 MiB.
  const auto r = base::decompress(base::Compression::gzip, bytes, out, max_bytes,
                                  std::max<std::size_t>(std::size_t{1} << 20, bytes.size() * 4));
  switch (r.status) {
    case base::DecompressStatus::complete:
      return out;
    case base::DecompressStatus::over_cap:
      return base::fail(fmt::format("gzip content exceeds {} bytes", max_bytes));
    case base::DecompressStatus::truncated:
      return base::fail("gzip: unexpected end of file");
    case base::DecompressStatus::corrupt:
      return base::fail(fmt::format("gzip: {}", r.message.empty() ? "corrupt deflate stream" : r.message));
    case base::DecompressStatus::failed:
      break;
  }
  return base::fail(r.code == Z_MEM_ERROR ? "gzip: out of memory" : "gzip: cannot start the decompressor");
}

std::string decode_error_text(const radar_archive::RadarDataError& error) {
  const auto source = radar_archive::error_source(error);
  return source ? fmt::format("{}: {}", radar_archive::describe(error), *source) : radar_archive::describe(error);
}

base::Result<radar_archive::RadarScan> archive_decode_job(radar_archive::Bytes bytes,
                                                          const radar_archive::WantedElevations& wanted,
                                                          const radar_archive::FirstSweepHandler& first) {
  if (bytes.size() < radar_archive::kVolumeHeaderBytes) return base::fail(too_short(bytes.size()));
  if (is_gzip(bytes)) {
    auto unwrapped = gunzip(bytes, kMaxUnwrappedVolumeBytes);
    // Swapping with an empty temporary gives up the buffer itself, where clear() would keep its
    // capacity.
    radar_archive::Bytes().swap(bytes);  // the compressed copy is no longer needed
    if (!unwrapped) return base::fail(std::move(unwrapped.error()));
    // The first length check saw only the compressed size, so the content is measured again.
    if (unwrapped->size() < radar_archive::kVolumeHeaderBytes)
      return base::fail(too_short(unwrapped->size()));
    bytes = std::move(*unwrapped);
  }
  // Reads `bytes` by reference at each call, so the buffer must already hold the unwrapped volume
  // and stay unmoved until the last call.
  const auto placed = [&bytes](radar_archive::RadarScan& scan) {
    if (scan.site) return;
    if (const auto id = radar_archive::volume_header_identifier(bytes))
      scan.site = tabled_radar_site(std::string_view(id->data(), id->size()));
  };
  // Without wanted elevations the handler is never called, which lets the two-argument overload
  // pass an empty one.
  auto scan = wanted ? radar_archive::decode_archive_volume_sweep_first(
                           bytes, wanted,
                           [&](const radar_archive::RadarScan& s) {
                             if (s.site) return first(s);
                             // The scan is const here, so a site can only be added to a copy; a
                             // scan that has one is passed on uncopied.
                             radar_archive::RadarScan with_site = s;
                             placed(with_site);
                             return first(with_site);
                           })
                     : radar_archive::decode_archive_volume(bytes);
  if (!scan) return base::fail(decode_error_text(scan.error()));
  // The handler placed only its own copy, so the returned scan still needs its site.
  placed(*scan);
  return std::move(*scan);
}

base::Result<radar_archive::RadarScan> archive_decode_job(radar_archive::Bytes bytes) {
  return archive_decode_job(std::move(bytes), {}, {});
}

base::Result<radar_archive::RadarScan> archive_first_sweep_job(radar_archive::Bytes bytes,
                                                               const radar_archive::WantedElevations& wanted) {
  return archive_decode_job(std::move(bytes), wanted,
                            [](const radar_archive::RadarScan&) { return radar_archive::AfterFirstSweep::Stop; });
}

std::optional<radar_archive::RadarSite> tabled_radar_site(std::string_view identifier) {
  const auto* entry = find_radar_site(identifier);
  if (!entry) return std::nullopt;
  radar_archive::RadarSite site;
  std::copy_n(entry->id.begin(), std::min<std::size_t>(4, entry->id.size()), site.identifier.begin());
  site.latitude_deg = entry->lat;
  site.longitude_deg = entry->lon;
  // Clamped before narrowing, so 40000 becomes 32767 instead of wrapping to -25536.
  site.height_m = static_cast<std::int16_t>(std::clamp(entry->elevation, -32768, 32767));
  return site;
}

std::future<base::Result<radar_archive::RadarScan>> start_archive_decode(base::Runtime& runtime,
                                                                         radar_archive::Bytes bytes) {
  // The lambda is mutable because the job moves the bytes out of it, so it can do its work only
  // once.
  return runtime.spawn_blocking(
      [bytes = std::move(bytes)]() mutable { return archive_decode_job(std::move(bytes)); });
}

}  // namespace dezova
