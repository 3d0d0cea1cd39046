/*
 * Steps through a message by reading the length and number at the head of each section. The walk
 * fixes its limit once, through message_end, and then each call to next hands out one section and
 * moves on by that section's length. find_section runs such a walk until a number matches.
 * Sections carry views into the caller's buffer, so the buffer must outlive them.
 */
#include "grib/sections/section.hpp"

#include <cstring>

namespace grib {

namespace {
bool tag_at(Bytes b, std::uint64_t offset, const char* tag) {
  return offset + 4 <= b.size() && std::memcmp(b.data() + offset, tag, 4) == 0;
}
}  // namespace

std::optional<std::uint64_t> section_length(Bytes b, std::uint64_t offset) {
  // The first test keeps offset + 4 from wrapping for a huge offset. The second asks for five
  // octets, because the number sits in the fifth.
  if (offset >= b.size() || offset + 4 >= b.size()) return std::nullopt;
  if (tag_at(b, offset, "GRIB")) return 16;
  if (tag_at(b, offset, "7777")) return 4;
  // The read helpers count octets from 1, unlike the plain index in section_number.
  return read_be_u32(b, offset + 1);
}

std::optional<std::uint8_t> section_number(Bytes b, std::uint64_t offset) {
  if (offset >= b.size() || offset + 4 >= b.size()) return std::nullopt;
  if (tag_at(b, offset, "GRIB")) return 0;
  if (tag_at(b, offset, "7777")) return 8;
  return b[offset + 4];
}

std::uint64_t message_end(Bytes b, std::uint64_t offset) {
  if (!tag_at(b, offset, "GRIB") || offset + 16 > b.size()) return b.size();
  const std::uint64_t total = read_be_u64(b, offset + 9);
  // Comparing with the remaining size avoids an overflow in offset + total. With 500 octets and
  // offset 100, a total of 200 ends at 300, while 401 falls back to 500.
  if (total < 16 || total > b.size() - offset) return b.size();
  return offset + total;
}

SectionWalk::SectionWalk(Bytes buffer, std::uint64_t message_offset, std::uint64_t from)
    : buffer_(buffer), end_(message_end(buffer, message_offset)), at_(from) {}

std::optional<Section> SectionWalk::next() {
  if (done_) return std::nullopt;
  // Within the message only: the octets after its end belong to the next one.
  const Bytes message = buffer_.first(end_);
  const auto length = section_length(message, at_);
  const auto number = section_number(message, at_);
  // A length was returned only if at_ lies below end_, so testing it first keeps end_ - at_ from
  // wrapping.
  if (!length || !number || *length == 0 || *length >= end_ - at_ || *number > 8) {
    done_ = true;
    return std::nullopt;
  }
  Section s{at_, *number, message.subspan(at_, *length)};
  at_ += *length;
  if (*number == 8) done_ = true;
  return s;
}

std::optional<Section> find_section(Bytes buffer, std::uint64_t message_offset, std::uint8_t number,
                                    std::optional<std::uint64_t> from) {
  SectionWalk walk(buffer, message_offset, from.value_or(message_offset));
  while (auto s = walk.next()) {
    if (s->number == number) return s;
  }
  return std::nullopt;
}

}  // namespace grib
