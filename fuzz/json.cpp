// The JSON reader every settings and state file goes through.
#include "base/json_value.hpp"
#include "fuzz/entries.hpp"

namespace gustline::fuzz {

int fuzz_json_reader(const std::uint8_t* data, std::size_t size) {
  return base::json::parse_document(text_of(data, size)) ? kDecoded : kRejected;
}

}  // namespace gustline::fuzz
