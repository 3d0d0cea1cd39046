#pragma once
// Streamed responses (a camera feed): the final response's body is handed
// over piece by piece instead of being kept, with no size cap. The request
// goes out with the client's options and rewrites, on a connection of its own.

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "base/http.hpp"

namespace base {

struct HttpStreamHooks {
  // Each piece with the response status. Returning false ends the transfer.
  std::function<bool(long status, std::string_view piece)> on_body;
  // Asked about once a second while nothing arrives; true ends the transfer.
  std::function<bool()> should_stop;
  // A stream that delivers nothing for this long fails as timed out.
  std::optional<std::chrono::seconds> stall_timeout;
};

// Ending the transfer through a hook is no failure: the response (status and
// head, empty body) comes back as for a body that ended.
Result<HttpResponse> send_streamed(const HttpClient& client, const HttpRequest& request, const HttpStreamHooks& hooks);

}  // namespace base
