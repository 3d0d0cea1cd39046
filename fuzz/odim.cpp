// ODIM volumes over the HDF5 reader.
#include <vector>

#include "dezova/products/odim.hpp"
#include "fuzz/entries.hpp"

namespace gustline::fuzz {

int fuzz_odim(const std::uint8_t* data, std::size_t size) {
  return dezova::read_odim_volume(std::vector<std::uint8_t>(data, data + size)) ? kDecoded : kRejected;
}

}  // namespace gustline::fuzz
