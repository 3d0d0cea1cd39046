/*
 * Splits an input into length-prefixed parts by advancing the caller's span.
 */
#include "fuzz/entries.hpp"

namespace gustline::fuzz {

std::optional<std::span<const std::uint8_t>> next_part(std::span<const std::uint8_t>& rest) {
  if (rest.size() < 4) return std::nullopt;
  const std::uint64_t n = (std::uint64_t{rest[0]} << 24) | (std::uint64_t{rest[1]} << 16) |
                          (std::uint64_t{rest[2]} << 8) | rest[3];
  rest = rest.subspan(4);
  // A length of 9 with two bytes left takes those two, so an oversized length still yields a part.
  const std::size_t take = n < rest.size() ? static_cast<std::size_t>(n) : rest.size();
  const auto part = rest.first(take);
  rest = rest.subspan(take);
  return part;
}

}  // namespace gustline::fuzz
