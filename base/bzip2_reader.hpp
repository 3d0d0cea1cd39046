#pragma once
// A bzip2 reader of whole streams held in memory, for the common case only:
// a sound stream, not randomised, that fits the caller's cap. It takes no
// decision on damage: anything else (a cut, a bad table, a checksum that
// does not match, output past the cap) answers "not read here", and the
// caller asks libbz2, whose verdict and partial output stand. What it reads
// it has checked against every block's and the stream's checksum.
//
// It is faster than libbz2 where a Level II volume spends its time: codes
// are looked up in tables rather than walked bit by bit, runs are written
// with memset, and the checksum is taken eight bytes at a time after the
// block is written.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace base {

// Working memory of the reader, kept between streams by one thread.
struct Bzip2Scratch {
  std::uint32_t* links = nullptr;  // 100,000 × block size words
  std::uint32_t* back = nullptr;   // as many
  std::uint8_t* block = nullptr;   // 100,000 × block size bytes
  std::size_t block_capacity = 0;  // bytes of `block`, words of `links` and `back`
};

struct Bzip2Read {
  std::uint64_t consumed = 0;  // compressed bytes used, up to the byte of the end marker's last bit
  std::size_t produced = 0;    // bytes written
};

// Makes `bytes` of output room, keeping what was written; returns its start,
// or nullptr when it cannot. `scratch` is asked for `bytes` of block size.
using Bzip2Room = std::function<std::uint8_t*(std::size_t bytes)>;
using Bzip2ScratchFor = std::function<Bzip2Scratch*(std::size_t block_bytes)>;

// Reads the stream at the start of `in`; false (nothing decided) for
// anything but a sound stream of at most `max_out` bytes.
bool read_bzip2_stream(std::span<const std::uint8_t> in, std::size_t max_out, const Bzip2Room& room,
                       const Bzip2ScratchFor& scratch, Bzip2Read& out);

}  // namespace base
