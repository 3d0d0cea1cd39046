/*
 * Serves a codec's stream callbacks from memory. Read, skip and seek share one position in the
 * input and keep it between 0 and the input's size, while write only appends to the output and
 * leaves the position alone.
 */
#include "grib/utils/jpeg.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace grib::jpeg {

std::size_t stream_read(void* destination, std::size_t count, StreamRecord& s) {
  assert(s.direction == StreamRecord::Direction::Input);
  // Testing the position first keeps the subtraction below from wrapping.
  if (destination == nullptr || s.input.empty() || s.position >= s.input.size()) return 0;
  const std::size_t n = std::min<std::uint64_t>(count, s.input.size() - s.position);
  std::memcpy(destination, s.input.data() + s.position, n);
  s.position += n;
  return n;
}

std::size_t stream_write(const void* source, std::size_t count, StreamRecord& s) {
  assert(s.direction == StreamRecord::Direction::Output);
  const auto* p = static_cast<const std::uint8_t*>(source);
  s.output.insert(s.output.end(), p, p + count);
  return count;
}

std::int64_t stream_skip(std::int64_t count, StreamRecord& s) {
  assert(s.direction == StreamRecord::Direction::Input);
  const auto left =
      static_cast<std::int64_t>(s.input.size() - std::min<std::uint64_t>(s.position, s.input.size()));
  // A skip past the end is cut short: 10 with 4 octets left moves 4.
  std::int64_t moved = std::min(count, left);
  // A backward skip never moves before the start.
  if (moved < 0 && -moved > static_cast<std::int64_t>(s.position))
    moved = -static_cast<std::int64_t>(s.position);
  s.position = static_cast<std::uint64_t>(static_cast<std::int64_t>(s.position) + moved);
  return moved;
}

bool stream_seek(std::uint64_t position, StreamRecord& s) {
  assert(s.direction == StreamRecord::Direction::Input);
  // The end itself is a valid target, where the next read returns 0. A refused seek leaves the
  // position unchanged.
  if (position > s.input.size()) return false;
  s.position = position;
  return true;
}

}  // namespace grib::jpeg
