#include "nexrad-level3/decompress.hpp"

#include "base/decompress.hpp"

namespace nexrad_level3 {

ZlibStream inflate_zlib_stream(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out,
                               std::size_t max_out) {
  const std::size_t room = max_out > out.size() ? max_out - out.size() : 0;
  const auto r = base::decompress(base::Compression::zlib, in, out, room);
  return {r.ok(), r.consumed};
}

std::vector<std::uint8_t> decompress_bzip2(std::span<const std::uint8_t> in, std::size_t max_out) {
  std::vector<std::uint8_t> out;
  (void)base::decompress(base::Compression::bzip2, in, out, max_out);
  return out;
}

}  // namespace nexrad_level3
