#include "nexrad-level3/decompress.hpp"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <climits>

namespace nexrad_level3 {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
// zlib and bzip2 count in unsigned int; feed them at most this much at a time.
constexpr std::size_t kMaxFeed = 1u << 30;

}  // namespace

ZlibStream inflate_zlib_stream(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out,
                               std::size_t max_out) {
  ZlibStream result;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return result;
  std::size_t fed = 0;
  int rc = Z_OK;
  while (true) {
    if (z.avail_in == 0 && fed < in.size()) {
      const std::size_t n = std::min(in.size() - fed, kMaxFeed);
      z.next_in = const_cast<Bytef*>(in.data() + fed);
      z.avail_in = static_cast<uInt>(n);
      fed += n;
    }
    if (out.size() >= max_out) break;  // cap reached before the end marker
    const std::size_t room = std::min(kChunk, max_out - out.size());
    const std::size_t before = out.size();
    out.resize(before + room);
    z.next_out = out.data() + before;
    z.avail_out = static_cast<uInt>(room);
    rc = inflate(&z, Z_NO_FLUSH);
    out.resize(before + (room - z.avail_out));
    if (rc == Z_STREAM_END) {
      result.ok = true;
      break;
    }
    if (rc != Z_OK) break;  // corrupt data, or input ran out (Z_BUF_ERROR)
  }
  result.used = z.total_in;
  inflateEnd(&z);
  return result;
}

std::vector<std::uint8_t> decompress_bzip2(std::span<const std::uint8_t> in, std::size_t max_out) {
  std::vector<std::uint8_t> out;
  bz_stream bz{};
  if (BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK) return out;
  std::size_t fed = 0;
  while (out.size() < max_out) {
    if (bz.avail_in == 0 && fed < in.size()) {
      const std::size_t n = std::min(in.size() - fed, kMaxFeed);
      bz.next_in = const_cast<char*>(reinterpret_cast<const char*>(in.data() + fed));
      bz.avail_in = static_cast<unsigned>(n);
      fed += n;
    }
    const std::size_t room = std::min(kChunk, max_out - out.size());
    const std::size_t before = out.size();
    out.resize(before + room);
    bz.next_out = reinterpret_cast<char*>(out.data() + before);
    bz.avail_out = static_cast<unsigned>(room);
    const int rc = BZ2_bzDecompress(&bz);
    out.resize(before + (room - bz.avail_out));
    if (rc != BZ_OK) break;  // end of stream, or a fault
    // No progress with the input used up: the stream is cut off.
    if (bz.avail_in == 0 && fed >= in.size() && bz.avail_out != 0) break;
  }
  BZ2_bzDecompressEnd(&bz);
  return out;
}

}  // namespace nexrad_level3
