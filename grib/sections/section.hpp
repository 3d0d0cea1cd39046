#pragma once
// The walk over the sections of an edition-2 message.

#include <cstdint>
#include <optional>
#include <span>

#include "grib/utils/convert.hpp"

namespace grib {

std::optional<std::uint64_t> section_length(Bytes buffer, std::uint64_t offset);
std::optional<std::uint8_t> section_number(Bytes buffer, std::uint64_t offset);

struct Section {
  std::uint64_t offset = 0;  // in the buffer
  std::uint8_t number = 0;
  Bytes bytes;  // the whole section, octet 1 first
};

// Where the message that starts at `offset` ends: its total length when the
// indicator section states one that fits the buffer, else the buffer's end.
std::uint64_t message_end(Bytes buffer, std::uint64_t offset);

// Visits the sections from `from` up to the message's end, stopping at the
// end section, at a section of length 0 and at a number above 8. A section
// that reaches the message's last octet is never visited. The walk never runs
// on into the next message of the buffer.
class SectionWalk {
 public:
  SectionWalk(Bytes buffer, std::uint64_t message_offset, std::uint64_t from);
  SectionWalk(Bytes buffer, std::uint64_t message_offset)
      : SectionWalk(buffer, message_offset, message_offset) {}
  std::optional<Section> next();

 private:
  Bytes buffer_;
  std::uint64_t end_;
  std::uint64_t at_;
  bool done_ = false;
};

// The first section numbered `number` from `from` on.
std::optional<Section> find_section(Bytes buffer, std::uint64_t message_offset, std::uint8_t number,
                                    std::optional<std::uint64_t> from = std::nullopt);

}  // namespace grib
