#pragma once
// In-memory stream behind OpenJPEG's stream callbacks. Kept free of OpenJPEG's
// headers so the stream's behaviour can be tested on its own.

#include <cstdint>
#include <span>
#include <vector>

namespace grib::jpeg {

struct StreamRecord {
  enum class Direction { Input, Output };
  std::vector<std::uint8_t> output;     // written octets (output streams only)
  std::span<const std::uint8_t> input;  // octets to decode (input streams only)
  std::uint64_t position = 0;
  Direction direction = Direction::Input;
};

// The four callbacks, in OpenJPEG's conventions: read returns the octets
// copied (0 at the end), skip the signed distance moved, seek success.
std::size_t stream_read(void* destination, std::size_t count, StreamRecord& s);
std::size_t stream_write(const void* source, std::size_t count, StreamRecord& s);
std::int64_t stream_skip(std::int64_t count, StreamRecord& s);
bool stream_seek(std::uint64_t position, StreamRecord& s);

}  // namespace grib::jpeg
