#pragma once
// Adaptive entropy (Rice) decoder of CCSDS 121.0-B streams: zero-block,
// second-extension, split and uncompressed blocks, with the optional
// unit-delay preprocessor undone per reference sample interval.
//
// Whole blocks go through a fast path while the input and the output room
// suffice; near the end a slow path checks every bit and sample, so a
// truncated stream yields a prefix of the full output instead of an error.

#include <cstdint>
#include <span>
#include <vector>

#include "grib/error.hpp"
#include "grib/utils/value_formula.hpp"

namespace grib::ccsds {

// Option bits of the coding parameters.
inline constexpr unsigned kSigned = 1;
inline constexpr unsigned kThreeOctet = 2;
inline constexpr unsigned kMsbFirst = 4;
inline constexpr unsigned kPreprocess = 8;
inline constexpr unsigned kRestricted = 16;
inline constexpr unsigned kPadInterval = 32;

struct Parameters {
  unsigned bits_per_sample = 0;  // 2 to 32
  unsigned flags = 0;
  unsigned block_size = 0;          // samples per block
  unsigned reference_interval = 0;  // blocks per reference sample interval
};

// The block forms a stream used, counted as the decoder meets them.
struct BlockForms {
  std::uint64_t zero = 0, second_extension = 0, split = 0, uncompressed = 0;
  std::uint64_t split_k = 0;  // bit k set once a split block of k low bits was read
};

// Octets each output sample takes for a sample width.
unsigned sample_octets(unsigned bits_per_sample);

// Decodes at most `max_samples` samples from `input`. The samples come back
// as unsigned integers of sample_octets() octets each (signed samples in
// two's complement of that width). A stream that ends early gives fewer.
// The block forms met go to `forms` when given.
GribResult<std::vector<std::uint32_t>> decode(const Parameters& p, std::span<const std::uint8_t> input,
                                              std::uint64_t max_samples, BlockForms* forms = nullptr);

// The same samples, each as the field value `f` makes of it (the sample
// converted exactly), written straight into the values.
GribResult<std::vector<double>> decode_values(const Parameters& p, std::span<const std::uint8_t> input,
                                              std::uint64_t max_samples, const ValueFormula& f);

}  // namespace grib::ccsds
