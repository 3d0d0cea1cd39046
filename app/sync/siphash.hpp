#pragma once
// SipHash with its round counts as parameters: SipHash-c-d runs c
// compression rounds per 8-byte block and d finalisation rounds. The
// settings hash uses 1-3; the published reference vectors are for 2-4.

#include <cstdint>
#include <string_view>

namespace gustline {

struct SipRounds {
  int compression = 2;
  int finalization = 4;
};

// The 64-bit output for the key (k0, k1) as two little-endian words.
std::uint64_t siphash(std::uint64_t k0, std::uint64_t k1, SipRounds rounds, std::string_view bytes);

}  // namespace gustline
