#include <curl/curl.h>

#include <memory>

#include "base/ascii.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/text/tokens.hpp"
#include "dezova/feeds/tropical/tropical.hpp"

namespace dezova {
namespace {

constexpr std::string_view kNoProductText = "no product text in the NHC page";

void product_text_replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (std::size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size()) {
    out.append(text, at, hit - at);
    out += to;
  }
  out.append(text, at);
  text = std::move(out);
}

std::string_view host_of(std::string_view base_url) {
  base_url.remove_prefix(base_url.find("://") + 3);
  return base_url.substr(0, base_url.find('/'));
}

struct ProductTextUrlParts {
  std::string scheme, host;
  bool has_user = false, has_port = false;
};

std::optional<ProductTextUrlParts> url_parts(std::string_view url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), &curl_url_cleanup);
  // The URL parser reads up to a NUL; one inside would hide what follows it.
  if (!u || url.find('\0') != std::string_view::npos) return std::nullopt;
  if (curl_url_set(u.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) return std::nullopt;
  const auto part = [&](CURLUPart which) -> std::optional<std::string> {
    char* text = nullptr;
    if (curl_url_get(u.get(), which, &text, 0) != CURLUE_OK) return std::nullopt;
    std::string out(text);
    curl_free(text);
    return out;
  };
  auto scheme = part(CURLUPART_SCHEME);
  auto host = part(CURLUPART_HOST);
  if (!scheme || !host) return std::nullopt;
  return ProductTextUrlParts{std::move(*scheme), std::move(*host), part(CURLUPART_USER).has_value(),
                             part(CURLUPART_PORT).has_value()};
}

}  // namespace

bool is_nhc_page_address(std::string_view url) {
  const auto parts = url_parts(url);
  if (!parts || parts->has_user || parts->has_port) return false;
  const bool web = base::ascii_iequals(parts->scheme, "http") || base::ascii_iequals(parts->scheme, "https");
  return web && base::ascii_iequals(parts->host, host_of(service::kNhc));
}

base::Result<std::string> product_text_from_page(std::string_view page) {
  const auto open = page.find("<pre>");
  if (open == std::string_view::npos) return base::fail(std::string(kNoProductText));
  const auto start = open + 5;
  const auto close = page.find("</pre>", start);
  if (close == std::string_view::npos) return base::fail(std::string(kNoProductText));
  std::string text(trim_whitespace(page.substr(start, close - start)));
  if (text.empty()) return base::fail(std::string(kNoProductText));
  // The ampersand goes last, so "&amp;lt;" stays the text "&lt;".
  product_text_replace_all(text, "&lt;", "<");
  product_text_replace_all(text, "&gt;", ">");
  product_text_replace_all(text, "&quot;", "\"");
  product_text_replace_all(text, "&#39;", "'");
  product_text_replace_all(text, "&amp;", "&");
  return text;
}

void fetch_tropical_product_text(std::shared_ptr<const base::HttpClient> client, std::string url,
                                 std::string title, std::shared_ptr<base::Channel<ProductTextResult>> tx) {
  const auto result = [&]() -> ProductTextResult {
    // The address came in a reply: follow it only to the hurricane centre's own pages.
    if (!is_nhc_page_address(url)) return base::fail("product address is not a page of the NHC web site");
    FeedRequest request;
    request.url = url;
    auto page = fetch_feed_text(*client, request);
    if (!page) return base::fail(page.error());
    auto text = product_text_from_page(*page);
    if (!text) return base::fail(text.error());
    return ProductText{std::move(title), std::move(*text)};
  }();
  client.reset();
  if (tx) tx->send(result);  // a closed channel: the window has gone, nothing to tell
}

}  // namespace dezova
