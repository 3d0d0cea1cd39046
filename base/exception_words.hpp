#pragma once
// What a caught exception says, in the words of the error line a user reads:
// the standard library's own spellings (a container's
// "vector::_M_range_check: __n (which is 5) >= this->size()") name its code,
// not what went wrong with the data.

#include <exception>
#include <string>
#include <string_view>

namespace base {

// "[json.exception.parse_error.101] parse error at line 1, column 1: ..." reads
// "not valid JSON: parse error at line 1, column 1: ..."; a type or range
// error of the same library "a value of another type than expected: ..." or
// "a value is missing: ..."; an allocation failure "out of memory"; a
// container's or string's own check "a value in the data could not be read"; any
// other text as it stands.
std::string exception_words(std::string_view what);
std::string exception_words(const std::exception& e);

}  // namespace base
