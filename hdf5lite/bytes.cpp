/*
 * Gathers signature bytes without ever failing and turns an Hdf5Error into message text; the bytes
 * from four_bytes are what a BadSignature carries into its message.
 */
#include "hdf5lite/bytes.hpp"

#include <fmt/core.h>

#include "base/debug_text.hpp"

namespace hdf5lite::detail {

std::array<std::uint8_t, 4> four_bytes(ByteView data, std::uint64_t pos) {
  std::array<std::uint8_t, 4> out{};
  for (std::uint64_t i = 0; i < 4; ++i) {
    // Saturation keeps a pos near the 64-bit maximum from wrapping round to a valid index. With 6
    // bytes of data and pos 4, the result is data[4], data[5], 0, 0.
    const std::uint64_t at = sat_add(pos, i);
    if (at < data.size()) out[i] = data[at];
  }
  return out;
}

}  // namespace hdf5lite::detail

namespace hdf5lite {

std::string fmt_hdf5lite_error(const Hdf5Error& error) {
  // There is no catch-all overload, so an error alternative that no overload accepts stops the
  // build at std::visit.
  struct Visitor {
    std::string operator()(const Truncated& e) const {
      return fmt::format("hdf5lite: truncated {}: need {} bytes, have {}", e.what, e.need, e.have);
    }
    std::string operator()(const BadSignature& e) const {
      // The bytes print as decimal numbers, so unprintable ones stay readable: "TREE" would show
      // as [84, 82, 69, 69].
      return fmt::format("hdf5lite: bad {} signature [{}, {}, {}, {}]", e.what, e.signature[0],
                         e.signature[1], e.signature[2], e.signature[3]);
    }
    std::string operator()(const Unsupported& e) const { return "hdf5lite: unsupported " + e.text; }
    std::string operator()(const NoSuchObject& e) const {
      return "hdf5lite: no such object " + base::debug_quoted(e.path);
    }
    std::string operator()(const FilterFailed& e) const { return "hdf5lite: filter failed: " + e.text; }
  };
  return std::visit(Visitor{}, error);
}

}  // namespace hdf5lite
