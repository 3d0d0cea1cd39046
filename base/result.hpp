#pragma once
// Operations that can fail return Result<T>: the value, or the plain
// lower-case text a user will read.

#include <expected>
#include <string>
#include <utility>

namespace base {

template <class T>
using Result = std::expected<T, std::string>;

using Status = Result<void>;

// `return base::fail("no HRRR run found");`
inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected<std::string>(std::move(message));
}

// Prefixes an error text with context, leaving a value untouched:
// `return base::context(fetch(url), "archive listing");` gives "archive listing: <error>".
template <class T>
Result<T> context(Result<T> r, std::string_view what) {
  if (!r) {
    std::string text(what);
    text += ": ";
    text += r.error();
    return std::unexpected<std::string>(std::move(text));
  }
  return r;
}

}  // namespace base
