/*
 * Runs one decode per call through base::decompress and turns its status into words with a shared
 * helper, where empty text means a whole stream.
 */
#include "nexrad-level3/decompress.hpp"

#include <fmt/core.h>

#include "base/decompress.hpp"

namespace nexrad_level3 {

namespace {

// Each phrase is a predicate that callers put after a subject, as in "zlib stream 2 is cut short".
std::string fault_of(const base::Decompressed& r, std::size_t max_out) {
  switch (r.status) {
    case base::DecompressStatus::complete:
      return {};
    case base::DecompressStatus::over_cap:
      return fmt::format("holds more than {} bytes", max_out);
    case base::DecompressStatus::truncated:
      return "is cut short";
    case base::DecompressStatus::corrupt:
      return r.message.empty() ? std::string("is corrupt") : "is corrupt (" + r.message + ")";
    case base::DecompressStatus::failed:
      break;
  }
  return "could not be decompressed";
}

}  // namespace

ZlibStream inflate_zlib_stream(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out,
                               std::size_t max_out) {
  // Sizes are unsigned: with 120 bytes held and a cap of 100, a bare subtraction would wrap to a
  // huge allowance instead of 0.
  const std::size_t room = max_out > out.size() ? max_out - out.size() : 0;
  const auto r = base::decompress(base::Compression::zlib, in, out, room);
  return {r.ok(), r.consumed, fault_of(r, max_out)};
}

std::vector<std::uint8_t> decompress_bzip2(std::span<const std::uint8_t> in, std::size_t max_out,
                                           std::string* fault) {
  std::vector<std::uint8_t> out;
  const auto r = base::decompress(base::Compression::bzip2, in, out, max_out);
  // Assigned on success too, so text left from an earlier call is cleared.
  if (fault) *fault = fault_of(r, max_out);
  return out;
}

}  // namespace nexrad_level3
