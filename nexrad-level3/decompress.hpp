#pragma once
// zlib and bzip2 decoding for the parser over base::decompress, each capped at `max_out` bytes so a
// hostile stream cannot ask for unbounded memory.

#include <cstdint>
#include <span>
#include <vector>

namespace nexrad_level3 {

struct ZlibStream {
  bool ok = false;         // the stream reached its end marker within the cap
  std::uint64_t used = 0;  // compressed bytes consumed
};

// Inflates one zlib stream from the start of `in`, appending to `out` (never past
// `max_out` bytes in total). What was decoded before a failure stays in `out`.
ZlibStream inflate_zlib_stream(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out,
                               std::size_t max_out);

// Decodes one bzip2 stream; a damaged or over-long stream gives what was decoded
// before the fault.
std::vector<std::uint8_t> decompress_bzip2(std::span<const std::uint8_t> in, std::size_t max_out);

}  // namespace nexrad_level3
