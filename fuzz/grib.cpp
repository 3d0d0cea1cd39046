// GRIB editions 1 and 2: every message of the input, its metadata and its values.
#include "fuzz/entries.hpp"
#include "grib/metadata.hpp"

namespace gustline::fuzz {

namespace {
// Messages follow one another in a file; a bound keeps one input's cost
// proportional to the few messages a small input can hold.
constexpr int kMaxMessages = 16;
}  // namespace

int fuzz_grib(const std::uint8_t* data, std::size_t size) {
  const grib::Bytes all(data, size);
  std::uint64_t offset = 0;
  int read = 0;
  bool failed = false;
  while (offset < all.size() && read < kMaxMessages) {
    const auto message = grib::read_grib_message(all.subspan(offset));
    if (!message) break;
    ++read;
    if (!grib::grib_message_metadata(*message)) failed = true;
    if (!grib::unpack_message_values(*message)) failed = true;
    const std::uint64_t length = grib::message_size(*message);
    if (length == 0 || length > all.size() - offset) break;
    offset += length;
  }
  return read > 0 && !failed ? kDecoded : kRejected;
}

}  // namespace gustline::fuzz
