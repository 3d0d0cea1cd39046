#pragma once
// Reading one parameter of an application/x-www-form-urlencoded query, as a
// browser or a redirect writes it.

#include <optional>
#include <string>
#include <string_view>

namespace base {

// The decoded value of the first `name=` piece of a query split at '&'
// (pieces without '=' skipped, the key compared undecoded): '+' as a blank,
// %XX as the byte, any other '%' kept, ill-formed UTF-8 replaced. None when
// no piece has that key.
std::optional<std::string> form_query_param(std::string_view query, std::string_view name);

}  // namespace base
