#pragma once
// Compressed forms of test bytes, written with the real libraries (zlib, libbz2)
// the decoders read them back with.

#include <cstdint>
#include <vector>

namespace test_support {

enum class Packing : std::uint8_t { zlib, gzip, bzip2 };

// One whole stream of `plain`, at `level` when given (zlib and gzip: 0 stores;
// bzip2: its block size, 1-9), else 6 for zlib and gzip and 9 for bzip2.
std::vector<std::uint8_t> pack(Packing packing, const std::vector<std::uint8_t>& plain, int level = -1);

}  // namespace test_support
