#pragma once
// Capped decompression of one gzip, zlib or bzip2 stream. Sizes in untrusted
// files say nothing about what a stream inflates to, so every caller names the
// most its format can hold, and the output never grows past that: a stream
// that would go on is stopped and reported, not followed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace base {

enum class Compression : std::uint8_t { zlib, gzip, bzip2 };

enum class DecompressStatus : std::uint8_t {
  complete,   // the stream reached its end marker within the cap
  over_cap,   // the stream holds more than the cap
  truncated,  // the input ended before the end marker
  corrupt,    // the decompressor refused the data
  failed,     // the decompressor could not start or ran out of memory
};

struct Decompressed {
  DecompressStatus status = DecompressStatus::failed;
  std::uint64_t consumed = 0;  // compressed bytes used
  std::size_t produced = 0;    // bytes written
  int code = 0;                // the decompressor's own return code, where it failed
  std::string message;         // the decompressor's own text, where it gave one
  bool ok() const { return status == DecompressStatus::complete; }
};

// Decodes the stream at the start of `in` and appends it to `out`: at most
// `max_out` bytes, the buffer first sized for `first_size` (default: 64 KiB)
// and doubled as the stream needs, never beyond the cap. What was decoded
// before a failure stays in `out`.
Decompressed decompress(Compression kind, std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out,
                        std::size_t max_out, std::size_t first_size = 0);

// The same into a buffer reused across streams: the output is written from
// its start, `room` only grows (its size is working room, not the result),
// and the first `produced` bytes are the stream. Saves zero-filling a fresh
// buffer for every stream of a file.
Decompressed decompress_into(Compression kind, std::span<const std::uint8_t> in,
                             std::vector<std::uint8_t>& room, std::size_t max_out,
                             std::size_t first_size = 0);

// The working memory of one thread that decodes many streams one after
// another: the output room and bzip2's tables (3.6 MB at its largest block
// size) are mapped once, in huge pages where the system grants them, and
// neither is zero-filled nor given back between streams. A fresh process
// would otherwise take a page fault for every 4 KiB of both on every thread,
// and bzip2 would allocate and free its tables for each stream. Everything
// is released with the workspace; one thread at a time.
// Who reads bzip2 streams in a workspace: the project's own reader, which
// hands anything but a sound stream to libbz2, or libbz2 alone.
enum class Bzip2Reader : std::uint8_t { own, library };

class DecompressWorkspace {
 public:
  explicit DecompressWorkspace(Bzip2Reader reader = Bzip2Reader::own);
  ~DecompressWorkspace();
  DecompressWorkspace(const DecompressWorkspace&) = delete;
  DecompressWorkspace& operator=(const DecompressWorkspace&) = delete;

  // Gives the output room back when a rare huge stream grew it past
  // `bytes`, so it does not stay pinned to the thread.
  void release_room_above(std::size_t bytes);

  struct State;
  State& state() { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

// The same into a workspace: the stream's bytes are `output` (the first
// `produced` of them), valid until the next stream decoded in `work`.
struct DecompressedView {
  Decompressed result;
  std::span<const std::uint8_t> output;
};
DecompressedView decompress_into(Compression kind, std::span<const std::uint8_t> in, DecompressWorkspace& work,
                                 std::size_t max_out, std::size_t first_size = 0);

}  // namespace base
