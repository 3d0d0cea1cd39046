#pragma once
// A failed fetch told in a forecaster's words rather than the HTTP library's.

#include <string>
#include <string_view>

namespace base {

// What `error` (a fetch's or a decoder's message) came to: "the service
// answered 503", "a web page came back, not data", "the answer broke off",
// "no answer in time", "the service could not be reached", "the data could
// not be read"; a short first line that says none of these as it stands;
// "the last fetch failed" for a long or empty one. The whole message stays
// for the log.
std::string failure_words(std::string_view error);

}  // namespace base
