#include "dezova/radar/decode_tasks.hpp"

#include <fmt/core.h>
#include <zlib.h>

#include <algorithm>

#include "radar-archive/volume/decode.hpp"

namespace dezova {

namespace {

std::string too_short(std::size_t n) {
  return fmt::format("volume is {} bytes, too short to be one", n);
}

bool is_gzip(radar_archive::ByteView b) {
  return b.size() >= 2 && b[0] == 0x1f && b[1] == 0x8b;
}

}  // namespace

base::Result<radar_archive::Bytes> gunzip(radar_archive::ByteView bytes, std::size_t max_bytes) {
  z_stream z{};
  // 16 + MAX_WBITS: a gzip wrapper, not a bare zlib stream.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return base::fail("gzip: cannot start the decompressor");
  struct End {
    z_stream* z;
    ~End() { inflateEnd(z); }
  } end{&z};

  const std::size_t limit = max_bytes + 1;  // one past the cap tells "exactly" from "more"
  radar_archive::Bytes out(std::min(limit, std::max<std::size_t>(std::size_t{1} << 20, bytes.size() * 4)));
  z.next_in = const_cast<Bytef*>(bytes.data());
  // zlib counts in 32 bits; feed larger inputs in slices.
  std::size_t fed = 0;
  std::size_t produced = 0;
  for (;;) {
    if (z.avail_in == 0 && fed < bytes.size()) {
      const std::size_t slice = std::min<std::size_t>(bytes.size() - fed, 1u << 30);
      z.next_in = const_cast<Bytef*>(bytes.data() + fed);
      z.avail_in = static_cast<uInt>(slice);
      fed += slice;
    }
    const std::size_t room = std::min<std::size_t>(out.size() - produced, 1u << 30);
    z.next_out = out.data() + produced;
    z.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&z, Z_NO_FLUSH);
    produced += room - z.avail_out;
    if (produced > max_bytes) return base::fail(fmt::format("gzip content exceeds {} bytes", max_bytes));
    if (rc == Z_STREAM_END) break;
    if (rc == Z_BUF_ERROR && z.avail_in == 0 && fed == bytes.size())
      return base::fail("gzip: unexpected end of file");
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      return base::fail(fmt::format("gzip: {}", z.msg ? z.msg : "corrupt deflate stream"));
    }
    if (produced == out.size()) out.resize(std::min(limit, out.size() * 2));
  }
  out.resize(produced);
  return out;
}

base::Result<radar_archive::RadarScan> archive_decode_job(radar_archive::Bytes bytes) {
  if (bytes.size() < radar_archive::kVolumeHeaderBytes) return base::fail(too_short(bytes.size()));
  if (is_gzip(bytes)) {
    auto unwrapped = gunzip(bytes, kMaxUnwrappedVolumeBytes);
    radar_archive::Bytes().swap(bytes);  // the compressed copy is no longer needed
    if (!unwrapped) return base::fail(std::move(unwrapped.error()));
    if (unwrapped->size() < radar_archive::kVolumeHeaderBytes)
      return base::fail(too_short(unwrapped->size()));
    bytes = std::move(*unwrapped);
  }
  auto scan = radar_archive::decode_archive_volume(bytes);
  if (!scan) return base::fail(radar_archive::describe(scan.error()));
  return std::move(*scan);
}

std::future<base::Result<radar_archive::RadarScan>> start_archive_decode(base::Runtime& runtime,
                                                                         radar_archive::Bytes bytes) {
  return runtime.spawn_blocking(
      [bytes = std::move(bytes)]() mutable { return archive_decode_job(std::move(bytes)); });
}

}  // namespace dezova
