#include "base/exception_words.hpp"

#include <new>

namespace base {

std::string exception_words(std::string_view what) {
  constexpr std::string_view kJson = "[json.exception.";
  if (what.starts_with(kJson)) {
    const auto close = what.find("] ");
    const std::string_view kind = what.substr(kJson.size(), what.find('.', kJson.size()) - kJson.size());
    const std::string_view rest = close == std::string_view::npos ? std::string_view{} : what.substr(close + 2);
    std::string lead;
    if (kind == "parse_error")
      lead = "not valid JSON";
    else if (kind == "type_error")
      lead = "a value of another type than expected";
    else if (kind == "out_of_range")
      lead = "a value is missing";
    else
      lead = "unreadable JSON";
    return rest.empty() ? lead : lead + ": " + std::string(rest);
  }
  // The standard containers' and strings' checks name their members.
  if (what.find("_M_") != std::string_view::npos || what.starts_with("basic_string") ||
      what.starts_with("vector::") || what.starts_with("map::at") || what.starts_with("stoi") ||
      what.starts_with("stol") || what.starts_with("stod") || what.starts_with("stof"))
    return "a value in the data could not be read";
  return std::string(what);
}

std::string exception_words(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return "out of memory";
  return exception_words(std::string_view(e.what()));
}

}  // namespace base
