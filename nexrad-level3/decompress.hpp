#pragma once
// zlib and bzip2 decoding for the parser over base::decompress, each capped at `max_out` bytes so a
// hostile stream cannot ask for unbounded memory.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace nexrad_level3 {

struct ZlibStream {
  bool ok = false;         // the stream reached its end marker within the cap
  std::uint64_t used = 0;  // compressed bytes consumed
  std::string fault;       // what stopped it, when not ok
};

// Inflates one zlib stream from the start of `in`, appending to `out` (never past
// `max_out` bytes in total). What was decoded before a failure stays in `out`.
ZlibStream inflate_zlib_stream(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out,
                               std::size_t max_out);

// Decodes one bzip2 stream; a damaged or over-long stream gives what was decoded
// before the fault, and `fault` (when given) says what went wrong, empty when
// the stream is whole.
std::vector<std::uint8_t> decompress_bzip2(std::span<const std::uint8_t> in, std::size_t max_out,
                                           std::string* fault = nullptr);

}  // namespace nexrad_level3
