#pragma once
// The nesting bound of JSON read by readers other than ours (a library's
// tree parser): a pass over the bytes that finds the first bracket or brace
// opening more levels than our own reader allows, so every JSON text the
// program reads is refused past the same depth, whatever reads it.

#include <cstddef>
#include <optional>
#include <string_view>

#include "base/json_reader.hpp"

namespace base::json {

// The most arrays and objects open at once under a reader of `depth_limit`.
constexpr std::size_t max_open_levels(std::size_t depth_limit = kDefaultDepthLimit) {
  return depth_limit > 0 ? depth_limit - 1 : 0;
}

// The offset of the first `[` or `{` outside a string that opens more than
// `max_open_levels(depth_limit)` levels; none when the text stays within.
// Brackets need not match: the text's own reader judges its syntax.
std::optional<std::size_t> first_bracket_too_deep(std::string_view text,
                                                  std::size_t depth_limit = kDefaultDepthLimit);

}  // namespace base::json
