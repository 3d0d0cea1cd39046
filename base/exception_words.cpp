/*
 * Rewords exception texts for users: library-internal wording is recognised by its prefix or an
 * embedded member name, and other text passes through unchanged.
 */
#include "base/exception_words.hpp"

#include <new>

namespace base {

std::string exception_words(std::string_view what) {
  // The standard containers' and strings' checks name their members.
  if (what.find("_M_") != std::string_view::npos || what.starts_with("basic_string") ||
      what.starts_with("vector::") || what.starts_with("map::at") || what.starts_with("stoi") ||
      what.starts_with("stol") || what.starts_with("stod") || what.starts_with("stof"))
    return "a value in the data could not be read";
  return std::string(what);
}

std::string exception_words(const std::exception& e) {
  // Checked by type first, since the text of a bad_alloc matches no pattern below.
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return "out of memory";
  return exception_words(std::string_view(e.what()));
}

}  // namespace base
