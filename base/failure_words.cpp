#include "base/failure_words.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "base/http.hpp"

namespace base {
namespace {

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::ranges::any_of(words, [&](std::string_view w) { return text.find(w) != std::string_view::npos; });
}

// The status code after "HTTP status" ("HTTP status server error (503 …)"),
// or after "answered HTTP ".
std::string_view status_code(std::string_view error) {
  for (std::string_view marker : {std::string_view("HTTP status"), std::string_view("answered HTTP ")}) {
    const auto at = error.find(marker);
    if (at == std::string_view::npos) continue;
    for (std::size_t i = at + marker.size(); i + 3 <= error.size() && i < at + marker.size() + 40; ++i) {
      const auto code = error.substr(i, 3);
      const bool digits = std::ranges::all_of(code, [](char c) { return c >= '0' && c <= '9'; });
      const bool alone = (i == 0 || !std::isdigit(static_cast<unsigned char>(error[i - 1]))) &&
                         (i + 3 == error.size() || !std::isdigit(static_cast<unsigned char>(error[i + 3])));
      if (digits && alone) return code;
    }
  }
  return {};
}

// The host a message names as the one that answered ("api.weather.gov
// answered HTTP 503"), else "the service".
std::string answering(std::string_view error) {
  const auto at = error.find(" answered HTTP ");
  if (at == std::string_view::npos) return "the service";
  const auto start = error.rfind(' ', at == 0 ? 0 : at - 1);
  const std::string_view host = error.substr(start == std::string_view::npos ? 0 : start + 1,
                                             at - (start == std::string_view::npos ? 0 : start + 1));
  const bool named = host.find('.') != std::string_view::npos && host.find('/') == std::string_view::npos &&
                     std::ranges::all_of(host, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'; });
  return named ? std::string(host) : std::string("the service");
}

}  // namespace

std::string failure_words(std::string_view error) {
  if (const auto code = status_code(error); !code.empty()) return answering(error) + " answered " + std::string(code);
  if (contains_any(error, {"an HTML page", "not an object listing", "<html", "<!DOCTYPE", "text/html"}))
    return "a web page came back, not data";
  // A body lost on the way is named so wherever the job puts it in its own
  // message ("downloading KLOT…: error requesting AWS S3 object: reading the body …").
  if (is_body_read_error(error) ||
      contains_any(error, {kBodyReadPrefix, "transfer closed with", "broke off", "closed before", "Recv failure"}))
    return "the answer broke off";
  if (contains_any(error, {"timed out", "Timeout", "timeout", "no data for", "stalled: nothing moved"}))
    return "no answer in time";
  if (contains_any(error, {"Couldn't connect", "Could not resolve", "Failed to connect", "refused",
                           "not rewritten to a loopback", "no server answered", "unreachable"}))
    return "the service could not be reached";
  // The JSON reader's own messages ("expected value at line 1 column 1")
  // come after "not valid JSON" or "parse error" in the feeds' failures.
  if (contains_any(error, {"truncated", "invalid", "corrupt", "unexpected", "cannot decode", "could not decode",
                           "parse", "malformed", "not valid JSON", "EOF while parsing", "recursion limit exceeded"}))
    return "the data could not be read";
  const std::string_view first = error.substr(0, error.find('\n'));
  if (first.empty() || first.size() > 60 || first.find("://") != std::string_view::npos)
    return "the last fetch failed";
  return std::string(first);
}

}  // namespace base
