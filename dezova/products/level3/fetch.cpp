/*
 * Finds, downloads and decodes one Level III product by two routes. The bucket route builds a
 * day's key prefix, walks the listing pages to the newest key, downloads and parses that object,
 * and compares its volume time with its key; a failed step moves on to the day before. The
 * text-server route is a single request for a fixed file name, followed by the same parser.
 * Requests on both routes pass through fetch_checked_body, which turns a failed request or a bad
 * status into error text.
 */
#include "dezova/products/level3/fetch.hpp"

#include <fmt/format.h>

#include <cctype>

#include <fmt/chrono.h>

#include "base/log.hpp"

namespace dezova::level3 {
namespace {

constexpr std::string_view kLevel3FetchLog = "dezova::level3";

// Keys and sites come from outside; anything but unreserved bytes is
// percent-encoded so they cannot change the path or add a query.
std::string path_segment(std::string_view s) {
  std::string out;
  for (const char ch : s) {
    // isalnum is undefined for negative values, which bytes above 127 are where char is signed. A
    // slash is encoded too: "a/b" becomes "a%2Fb" and stays one segment.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
      out.push_back(ch);
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

std::string fetch_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A Level III product is a few hundred kilobytes and a listing page a few
// dozen; a reply beyond this is no product.
constexpr std::uint64_t kLevel3ReplyCap = 16ull << 20;

// A successful response's body, or why there is none: the client's error
// (which names the host: DNS, refused, time-out) or the status.
base::Result<std::string> fetch_checked_body(const base::HttpClient& client, const std::string& url,
                                             base::HttpHeaders headers = {}) {
  base::HttpRequest request;
  request.url = url;
  request.headers = std::move(headers);
  request.max_body_bytes = kLevel3ReplyCap;
  auto response = client.send(request);
  if (!response) {
    base::log_debug(kLevel3FetchLog, "request failed: {}", response.error());
    return base::fail(std::move(response.error()));
  }
  if (!response->ok()) {
    // The fallback covers a status for which http_status_error has no text, so the caller still
    // learns the number and the url.
    std::string why = base::http_status_error(*response, url)
                          .value_or(fmt::format("HTTP status {} for url ({})", response->status, url));
    base::log_debug(kLevel3FetchLog, "{}", why);
    return base::fail(std::move(why));
  }
  return std::move(response->body);
}

// The newest key listed for `prefix`, nothing when no page names one, or the
// error of the page that failed.
base::Result<std::optional<std::string>> newest_key_or_error(const base::HttpClient& client,
                                                             std::string_view prefix) {
  // A busy day holds more keys than one page; the newest is on the last page.
  std::optional<std::string> newest;
  std::optional<std::string> token;
  // The page limit ends the walk even if the server keeps handing out new tokens.
  for (std::size_t page = 0; page < kMaxListingPages; ++page) {
    std::string url = fmt::format("{}/?list-type=2&prefix={}", kLevel3BucketUrl, path_segment(prefix));
    if (token) url += "&continuation-token=" + path_segment(*token);
    auto listing = fetch_checked_body(client, url);
    // A page that fails leaves the newest key unknown: an older one would pass for it.
    if (!listing) return base::fail(std::move(listing.error()));
    // The bucket lists keys in byte order and their date and time fields are zero-padded, so under
    // one site, product and day the last key is the latest. A page without a key leaves the
    // earlier page's key standing.
    if (auto key = last_listed_key(*listing)) newest = std::move(key);
    auto next = next_continuation_token(*listing);
    // A token equal to the one just sent would fetch the same page again.
    if (!next || next == token) break;
    token = std::move(next);
  }
  return newest;
}

// Reads one to four decimal digits, so "07" gives 7; an empty field, a sign or a space gives
// nothing. The length limit keeps the value at 9999 or less, so the sum cannot overflow.
std::optional<unsigned> field_number(std::string_view s) {
  if (s.empty() || s.size() > 4) return std::nullopt;
  unsigned v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  return v;
}

// The five predefined entities; the store writes no others.
std::string xml_unescape(std::string_view s) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  // One pass over the input, never over the output: "&amp;lt;" becomes "&lt;" and not "<". An
  // ampersand that starts none of the entities is copied as it stands.
  for (std::size_t i = 0; i < s.size();) {
    bool replaced = false;
    if (s[i] == '&') {
      for (const auto& [entity, c] : kEntities)
        if (s.substr(i).starts_with(entity)) {
          out.push_back(c);
          i += entity.size();
          replaced = true;
          break;
        }
    }
    if (!replaced) out.push_back(s[i++]);
  }
  return out;
}

}  // namespace

// The result is a view into the caller's text and must not outlive it.
std::string_view level3_site_code(std::string_view site) {
  if (site.size() == 4 && site[0] == 'K') return site.substr(1);
  return site;
}

// The span borrows the string's storage, so the string must stay alive and unchanged while the
// span is in use.
std::span<const std::uint8_t> body_bytes(const std::string& body) {
  return {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()};
}

std::string listing_prefix(std::string_view site, std::string_view product, std::chrono::sys_days day) {
  const std::chrono::year_month_day ymd(day);
  // The padding must match the keys byte for byte: 7 May 2024 gives "TLX_NST_2024_05_07", and an
  // unpadded "5" would match none of that day's keys.
  return fmt::format("{}_{}_{:04}_{:02}_{:02}", site, product, static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
}

// Searches from the end, so "<Key>A</Key><Key>B</Key>" gives "B". If the last key lacks its
// closing tag the result is nothing, not the key before it.
std::optional<std::string> last_listed_key(std::string_view listing) {
  const std::size_t open = listing.rfind("<Key>");
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t start = open + 5;
  const std::size_t close = listing.find("</Key>", start);
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(listing.substr(start, close - start));
}

// Here a failed page and an empty listing look the same; newest_key_or_error keeps them apart for
// callers that report the cause.
std::optional<std::string> newest_listed_key(const base::HttpClient& client, std::string_view prefix) {
  auto key = newest_key_or_error(client, prefix);
  if (!key) return std::nullopt;
  return std::move(*key);
}

std::optional<std::string> next_continuation_token(std::string_view listing) {
  if (listing.find("<IsTruncated>true</IsTruncated>") == std::string_view::npos) return std::nullopt;
  constexpr std::string_view open = "<NextContinuationToken>";
  const std::size_t at = listing.find(open);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t start = at + open.size();
  const std::size_t end = listing.find("</NextContinuationToken>", start);
  if (end == std::string_view::npos || end == start) return std::nullopt;
  // Entities are undone here, before newest_key_or_error percent-encodes the token. Without this
  // step "&amp;" would be sent as "%26amp%3B" and the token would not match.
  return xml_unescape(listing.substr(start, end - start));
}

std::optional<std::string> download_level3_object(const base::HttpClient& client, std::string_view key) {
  auto body = fetch_checked_body(client, fmt::format("{}/{}", kLevel3BucketUrl, path_segment(key)));
  if (!body) return std::nullopt;
  return std::move(*body);
}

std::optional<std::chrono::sys_seconds> level3_key_scan_time(std::string_view key) {
  // Split at underscores; the time is the fields after the first two, up to six.
  std::vector<std::string_view> fields;
  // The last field has no underscore after it; substr with npos then takes the rest of the key.
  for (std::size_t start = 0;;) {
    const std::size_t us = key.find('_', start);
    fields.push_back(key.substr(start, us == std::string_view::npos ? us : us - start));
    if (us == std::string_view::npos) break;
    start = us + 1;
  }
  // "TLX_NST_2024_05_07_18_03_09" splits into exactly eight fields, with the year at index 2 and
  // the second at index 7. Fields beyond the eighth are ignored.
  if (fields.size() < 8) return std::nullopt;
  unsigned v[6];
  for (int k = 0; k < 6; ++k) {
    const auto n = field_number(fields[2 + k]);
    if (!n) return std::nullopt;
    v[k] = *n;
  }
  using namespace std::chrono;
  const year_month_day day{year{static_cast<int>(v[0])}, month{v[1]}, std::chrono::day{v[2]}};
  // The year needs all four digits, or "24" would pass as the year 24. day.ok() turns down dates
  // such as 30 February. A second of 60 is accepted and carries over: 23:59:60 becomes midnight of
  // the next day.
  if (fields[2].size() != 4 || !day.ok() || v[3] > 23 || v[4] > 59 || v[5] > 60) return std::nullopt;
  return sys_days(day) + hours(v[3]) + minutes(v[4]) + seconds(v[5]);
}

base::Status check_level3_volume_time(const Level3Product& product, std::string_view key) {
  const auto named = level3_key_scan_time(key);
  if (!named || !product.volume_time) return {};
  // Subtracts the earlier time from the later, so the gap is never negative whichever side is
  // ahead. A gap of exactly the tolerance passes.
  const auto apart =
      *named > *product.volume_time ? *named - *product.volume_time : *product.volume_time - *named;
  if (apart <= kLevel3KeyTimeTolerance) return {};
  return base::fail(fmt::format("{} holds the volume of {:%Y-%m-%d %H:%M:%S}Z, not of the time its key names",
                                key, *product.volume_time));
}

base::Result<LatestLevel3Product> fetch_latest_level3_product(const base::HttpClient& client,
                                                              std::string_view site, std::string_view product,
                                                              const base::Clock& clock) {
  using namespace std::chrono;
  const sys_days today = floor<days>(clock.now());
  std::optional<std::string> last_error;
  // Yesterday matters just after midnight UTC: at 00:02 today's prefix may list nothing yet. Only
  // the newest key of each day is tried, not the older ones behind it.
  for (const sys_days day : {today, today - days(1)}) {
    const std::string prefix = listing_prefix(site, product, day);
    auto key = newest_key_or_error(client, prefix);
    if (!key) {
      last_error = fmt::format("listing {}: {}", prefix, key.error());
      continue;
    }
    // An empty day is not a failure and leaves last_error alone, so an error from today is still
    // the one reported when yesterday lists nothing.
    if (!*key) continue;
    auto body = fetch_checked_body(client, fmt::format("{}/{}", kLevel3BucketUrl, path_segment(**key)));
    if (!body) {
      last_error = fmt::format("{}: {}", **key, body.error());
      continue;
    }
    auto parsed = nexrad_level3::parse_level3_product(body_bytes(*body));
    if (!parsed) {
      last_error = fmt::format("level3 decode {}: {}", **key, nexrad_level3::describe(parsed.error()));
      base::log_warn(kLevel3FetchLog, "{}", *last_error);
      continue;
    }
    // A stale or mislabelled object would pass for the newest product.
    if (auto fresh = check_level3_volume_time(*parsed, **key); !fresh) {
      last_error = fresh.error();
      base::log_warn(kLevel3FetchLog, "{}", *last_error);
      continue;
    }
    // The scan time is empty when the key does not parse as a time; the volume-time check lets
    // such a product through.
    return LatestLevel3Product{std::move(*parsed), level3_key_scan_time(**key)};
  }
  return base::fail(last_error.value_or(fmt::format("no {} product listed for {}", product, site)));
}

base::Result<Level3Product> fetch_text_server_level3_product(const base::HttpClient& client,
                                                             std::string_view site,
                                                             std::string_view product_dir) {
  // The "k" is part of the path pattern, so the site comes without it: "TLX" gives "SI.ktlx". The
  // file name carries no time, so there is nothing to check the volume time against.
  const std::string url = fmt::format("{}/DS.{}/SI.k{}/sn.last", kTextServerRadarUrl,
                                      path_segment(product_dir), path_segment(fetch_lower(site)));
  auto body = fetch_checked_body(client, url, {{"User-Agent", std::string(kTextServerUserAgent)}});
  if (!body) return base::fail(std::move(body.error()));
  auto parsed = nexrad_level3::parse_level3_product(body_bytes(*body));
  if (!parsed) {
    std::string why =
        fmt::format("level3 decode {} {}: {}", product_dir, site, nexrad_level3::describe(parsed.error()));
    base::log_warn(kLevel3FetchLog, "{}", why);
    return base::fail(std::move(why));
  }
  return std::move(*parsed);
}

}  // namespace dezova::level3
