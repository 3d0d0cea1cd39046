/*
 * Decodes messages a second time with ecCodes, so that tests can set the library's values beside
 * an independent result. decode_both runs both decoders on one message and hands back two lists of
 * equal length, or the reason it cannot. split_messages and read_file supply the input: a file is
 * read whole and cut into spans that point into its buffer, which must therefore outlive them.
 */
#include "oracle.hpp"

#include <eccodes.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "grib/message.hpp"

namespace grib_test {

std::optional<OracleField> reference_decode(std::span<const std::uint8_t> message, bool with_coordinates) {
  // The handle refers to the caller's octets and has to be deleted on every way out below.
  codes_handle* h = codes_handle_new_from_message(nullptr, message.data(), message.size());
  if (h == nullptr) return std::nullopt;
  // A marker far outside the range of real fields. It has to be set before the values are read,
  // because ecCodes puts it at the missing points during that read; the exact comparison further
  // down then turns it into NaN.
  constexpr double kMissing = -1.2345e300;
  codes_set_double(h, "missingValue", kMissing);
  OracleField f;
  std::size_t n = 0;
  if (codes_get_size(h, "values", &n) != 0) {
    codes_handle_delete(h);
    return std::nullopt;
  }
  f.values.resize(n);
  // `n` goes in as the room in the array and comes back as the number of values written.
  if (codes_get_double_array(h, "values", f.values.data(), &n) != 0) {
    codes_handle_delete(h);
    return std::nullopt;
  }
  for (double& v : f.values) {
    if (v == kMissing) v = std::nan("");
  }
  if (with_coordinates) {
    int err = 0;
    codes_iterator* it = codes_grib_iterator_new(h, 0, &err);
    // A grid without an iterator still gives its values, with the coordinates left empty.
    if (it != nullptr && err == 0) {
      double lat, lon, value;
      while (codes_grib_iterator_next(it, &lat, &lon, &value)) {
        f.lats.push_back(lat);
        f.lons.push_back(lon);
      }
      codes_grib_iterator_delete(it);
    }
  }
  codes_handle_delete(h);
  return f;
}

std::expected<BothDecodes, std::string> decode_both(std::span<const std::uint8_t> message) {
  const auto msg = grib::read_grib_message(message);
  if (!msg) return std::unexpected("not a message");
  auto ours = grib::unpack_message_values(*msg);
  if (!ours) return std::unexpected(grib::describe(ours.error()));
  auto ref = reference_decode(message, false);
  if (!ref) return std::unexpected("the reference cannot decode it");
  // Equal counts let callers compare the two lists index by index.
  if (ours->size() != ref->values.size()) {
    return std::unexpected(std::to_string(ours->size()) + " values against the reference's " +
                           std::to_string(ref->values.size()));
  }
  return BothDecodes{std::move(*ours), std::move(ref->values)};
}

std::string reference_key(std::span<const std::uint8_t> message, const char* key) {
  codes_handle* h = codes_handle_new_from_message(nullptr, message.data(), message.size());
  if (h == nullptr) return "";
  char buf[256] = {};
  std::size_t len = sizeof buf;
  std::string out;
  // A key that is absent or does not fit the buffer gives the same empty text as an unreadable
  // message.
  if (codes_get_string(h, key, buf, &len) == 0) out = buf;
  codes_handle_delete(h);
  return out;
}

std::vector<std::span<const std::uint8_t>> split_messages(std::span<const std::uint8_t> file) {
  std::vector<std::span<const std::uint8_t>> out;
  std::size_t at = 0;
  // Bulletins put a header line before each message: look for the next "GRIB".
  while (at + 16 <= file.size()) {
    if (file[at] != 'G' || file[at + 1] != 'R' || file[at + 2] != 'I' || file[at + 3] != 'B') {
      ++at;
      continue;
    }
    std::uint64_t total = 0;
    // Edition 2 has a 64-bit length at octets 8 to 15; otherwise it is the 24-bit one at 4 to 6,
    // where 0, 1, 0 means 256.
    if (file[at + 7] == 2) {
      for (int i = 8; i < 16; ++i) total = total << 8 | file[at + i];
    } else {
      total = std::uint64_t{file[at + 4]} << 16 | std::uint64_t{file[at + 5]} << 8 | file[at + 6];
    }
    // The loop condition keeps size - at from wrapping, and at + total could overflow. A total
    // below 16 could stall the scan. Messages already found are kept.
    if (total < 16 || total > file.size() - at) break;
    out.push_back(file.subspan(at, total));
    at += total;
  }
  return out;
}

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  // Opening at the end makes tellg the file size. It is -1 if the open failed, which is clamped to
  // 0 and gives an empty result.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return out;
}

bool close_enough(double a, double b, double rel) {
  // Has to come first, since a comparison with NaN is false and two missing points would count as
  // different.
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::abs(a - b) <= rel * std::max({std::abs(a), std::abs(b), 1e-300});
}

}  // namespace grib_test
