// Level III products.
#include "fuzz/entries.hpp"
#include "nexrad-level3/product.hpp"

namespace gustline::fuzz {

int fuzz_level3_product(const std::uint8_t* data, std::size_t size) {
  // Hands the parser a view of the caller's bytes, whole, with no leading selector byte.
  return nexrad_level3::parse_level3_product({data, size}) ? kDecoded : kRejected;
}

}  // namespace gustline::fuzz
