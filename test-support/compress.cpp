/*
 * Compresses a byte vector in a single library call, libbz2 for bzip2 and zlib for the other two
 * packings, into a buffer sized beforehand with room to spare and cut to the real length
 * afterwards.
 */
#include "test-support/compress.hpp"

#include <bzlib.h>
#include <zlib.h>

#include <stdexcept>

namespace test_support {

std::vector<std::uint8_t> pack(Packing packing, const std::vector<std::uint8_t>& plain, int level) {
  if (packing == Packing::bzip2) {
    std::vector<std::uint8_t> out(plain.size() + plain.size() / 50 + 4096);
    // Holds the buffer's capacity going in and the compressed length coming out.
    unsigned n = static_cast<unsigned>(out.size());
    char nothing = 0;  // libbz2 takes no null source, even for no bytes
    if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &n,
                                 plain.empty() ? &nothing
                                               : const_cast<char*>(reinterpret_cast<const char*>(plain.data())),
                                 static_cast<unsigned>(plain.size()), level < 1 ? 9 : level, 0, 0) != BZ_OK)
      throw std::runtime_error("bzip2 compression failed");
    out.resize(n);
    return out;
  }
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer: 31 instead of 15.
  const int window = packing == Packing::gzip ? 16 + MAX_WBITS : MAX_WBITS;
  if (deflateInit2(&z, level < 0 ? 6 : level, Z_DEFLATED, window, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  std::vector<std::uint8_t> out(deflateBound(&z, plain.size()) + 32);
  z.next_in = const_cast<Bytef*>(plain.data());
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  // The length is taken before the stream is torn down, and the teardown precedes the throw so a
  // failure still frees zlib's state.
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
  return out;
}

}  // namespace test_support
