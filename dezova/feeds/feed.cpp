/*
 * Turns a feed's request into an HTTP exchange and returns the body as UTF-8 text, with helpers
 * for reading JSON replies and writing numbers. Control runs in one line: headers are checked, the
 * request is sent, the status is tested if asked, and the body is decoded; the first failing step
 * ends the call with its error. No state is kept between calls.
 */
#include "dezova/feeds/feed.hpp"

#include <charconv>
#include <cstdint>

#include <fmt/core.h>

#include "base/utf8.hpp"

namespace dezova {

// A line break would end the header early and let the rest pass as another header; a colon in the
// name would shift where the value begins. The message gives the name but not the value, so a key
// sent as a header stays out of the error text.
base::Status check_header_value(std::string_view name, std::string_view value) {
  if (value.find_first_of("\r\n") != std::string_view::npos ||
      name.find_first_of("\r\n:") != std::string_view::npos)
    return base::fail(fmt::format("header {} holds a line break", name));
  return {};
}

base::Result<std::string> fetch_feed_text(const base::HttpClient& client, const FeedRequest& req) {
  base::HttpRequest r;
  r.url = req.url;
  r.query = req.query;
  r.max_body_bytes = req.max_body_bytes;
  r.hop_allowed = req.hop_allowed;
  // Added ahead of the request's own headers, which are appended and do not replace it. A feed
  // that sets its own User-Agent should turn this flag off.
  if (req.send_user_agent) r.headers.emplace_back("User-Agent", std::string(kWeatherUserAgent));
  for (const auto& [k, v] : req.headers) {
    // Runs before sending, so one bad header means no request goes out.
    if (auto ok = check_header_value(k, v); !ok) return base::fail(ok.error());
    r.headers.emplace_back(k, v);
  }
  auto resp = client.send(r);
  if (!resp) return base::fail(resp.error());
  // With the check off, the body of an error reply is returned as a success and the caller has to
  // recognise it.
  if (req.check_status) {
    if (auto err = base::http_status_error(*resp, req.url)) return base::fail(*err);
  }
  return base::decode_utf8_lossy(resp->body);
}

base::Result<std::string> fetch_nws_text(const base::HttpClient& client, std::string url,
                                         std::string_view accept) {
  FeedRequest req;
  req.url = std::move(url);
  req.headers = {{"Accept", std::string(accept)}};
  return fetch_feed_text(client, req);
}

bool is_nws_api_url(std::string_view url) {
  // The slash ends the host, so "https://api.weather.gov.example/" is refused.
  return url.starts_with(std::string(service::kNwsApi) + "/");
}

// The result points into `doc` and is valid only while that document lives unchanged; null means
// the path is malformed or leads nowhere. "/a~1b/2" steps into member "a/b" and then to index 2.
const base::json::Value* json_at_pointer(const base::json::Value& doc, std::string_view pointer) {
  // RFC 6901: "" is the whole document; each "/token" steps into an object
  // member or an array index ("~1" is "/", "~0" is "~").
  const base::json::Value* at = &doc;
  while (!pointer.empty()) {
    if (pointer.front() != '/') return nullptr;
    pointer.remove_prefix(1);
    const auto end = pointer.find('/');
    const std::string_view raw = pointer.substr(0, end);
    // The next slash is left at the front for the check at the top of the loop. "/a/" therefore
    // has a second, empty token, which names a member with an empty key.
    pointer = end == std::string_view::npos ? std::string_view() : pointer.substr(end);
    std::string token;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '~') {
        token.push_back(raw[i]);
        continue;
      }
      if (i + 1 >= raw.size() || (raw[i + 1] != '0' && raw[i + 1] != '1')) return nullptr;
      // Unescapes in a single pass, so "~01" becomes "~1" and is not turned on into "/".
      token.push_back(raw[++i] == '0' ? '~' : '/');
    }
    if (const auto* array = at->as_array()) {
      // Array indexes are plain decimals without leading zeros: "0" and "10" pass, "01" and "-" do
      // not.
      const bool digits = !token.empty() && token.find_first_not_of("0123456789") == std::string::npos &&
                          (token.size() == 1 || token[0] != '0');
      // Eighteen digits fit in 64 bits, so the conversion below cannot throw for range.
      if (!digits || token.size() > 18) return nullptr;
      const auto index = std::stoull(token);
      if (index >= array->size()) return nullptr;
      at = &(*array)[index];
    } else {
      at = at->find(token);
      if (!at) return nullptr;
    }
  }
  return at;
}

// Writes the shortest digits that read back as the same double, without an exponent and regardless
// of locale: 0.1 gives "0.1" and 30.0 gives "30". Query values such as boxes rely on this form.
std::string number_text(double value) {
  // Large enough for a double in fixed notation: the largest has 309 digits, and the tiniest need
  // a little over 320 characters.
  char buf[512];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (r.ec != std::errc()) return fmt::format("{}", value);
  return std::string(buf, r.ptr);
}

// Rounds to a set number of places and keeps trailing zeros: 2.5 with 2 decimals gives "2.50".
// `decimals` must not be negative.
std::string number_text_fixed(double value, int decimals) {
  return fmt::format("{:.{}f}", value, decimals);
}

}  // namespace dezova
