#pragma once
// The reference decoder's reading of one message, for comparison.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace grib_test {

struct OracleField {
  std::vector<double> values;      // NaN where the reference reports a missing value
  std::vector<double> lats, lons;  // one per point, when asked for
};

// Nothing when the reference cannot decode the message.
std::optional<OracleField> reference_decode(std::span<const std::uint8_t> message, bool with_coordinates);

// The values of a message's first field, ours beside the reference's; the
// reason instead when either side cannot decode or the counts differ.
struct BothDecodes {
  std::vector<double> ours, reference;
};
std::expected<BothDecodes, std::string> decode_both(std::span<const std::uint8_t> message);

// A reference key of the message as text (e.g. "packingType").
std::string reference_key(std::span<const std::uint8_t> message, const char* key);

// Offsets of the messages in a file, by the total lengths of their indicator sections.
std::vector<std::span<const std::uint8_t>> split_messages(std::span<const std::uint8_t> file);

std::vector<std::uint8_t> read_file(const std::string& path);

// |a - b| within `rel` of the larger magnitude (or both NaN).
bool close_enough(double a, double b, double rel);

}  // namespace grib_test
