#include "dezova/feeds/feed.hpp"

#include <charconv>
#include <cstdint>

#include <fmt/core.h>

namespace dezova {

base::Status check_header_value(std::string_view name, std::string_view value) {
  if (value.find_first_of("\r\n") != std::string_view::npos || name.find_first_of("\r\n:") != std::string_view::npos)
    return base::fail(fmt::format("header {} holds a line break", name));
  return {};
}

base::Result<std::string> fetch_feed_text(const base::HttpClient& client, const FeedRequest& req) {
  base::HttpRequest r;
  r.url = req.url;
  r.query = req.query;
  if (req.send_user_agent) r.headers.emplace_back("User-Agent", std::string(kWeatherUserAgent));
  for (const auto& [k, v] : req.headers) {
    if (auto ok = check_header_value(k, v); !ok) return base::fail(ok.error());
    r.headers.emplace_back(k, v);
  }
  auto resp = client.send(r);
  if (!resp) return base::fail(resp.error());
  if (req.check_status) {
    if (auto err = base::http_status_error(*resp, req.url)) return base::fail(*err);
  }
  return decode_utf8_lossy(resp->body);
}

base::Result<std::string> fetch_nws_text(const base::HttpClient& client, std::string url, std::string_view accept) {
  FeedRequest req;
  req.url = std::move(url);
  req.headers = {{"Accept", std::string(accept)}};
  return fetch_feed_text(client, req);
}

std::string decode_utf8_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    int need = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) need = 1;
    else if (c == 0xE0) need = 2, lo = 0xA0;
    else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) need = 2;
    else if (c == 0xED) need = 2, hi = 0x9F;  // no surrogates
    else if (c == 0xF0) need = 3, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3) need = 3;
    else if (c == 0xF4) need = 3, hi = 0x8F;
    if (need == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < need; ++k, ++j) {
      const unsigned char lo_k = k == 0 ? lo : 0x80, hi_k = k == 0 ? hi : 0xBF;
      if (j >= n || p[j] < lo_k || p[j] > hi_k) {
        ok = false;
        break;
      }
    }
    if (ok) {
      out.append(s.substr(i, j - i));
    } else {
      // The maximal valid prefix becomes one replacement character.
      out += kReplacement;
    }
    i = j;
  }
  return out;
}

std::string number_text(double value) {
  char buf[512];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (r.ec != std::errc()) return fmt::format("{}", value);
  return std::string(buf, r.ptr);
}

std::string number_text_fixed(double value, int decimals) {
  return fmt::format("{:.{}f}", value, decimals);
}

}  // namespace dezova
