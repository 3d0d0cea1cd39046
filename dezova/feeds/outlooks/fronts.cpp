/*
 * Fetches a coded surface analysis from the weather service and decodes it into fronts, pressure
 * centres and a valid time. fetch_surface_fronts_job makes a client for
 * fetch_coded_surface_fronts, which asks for the product list, then for its first product, and
 * gives that text to decode_coded_surface_analysis. The decoder walks the words once: a keyword
 * sets the mode, and later words are read as that mode wants until the next keyword. Words that
 * fit nothing are passed over, so a damaged text yields less, not an error.
 */
#include "dezova/feeds/outlooks/fronts.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>
#include <string>

#include "base/exception_words.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/text/json_answer.hpp"

namespace dezova {

namespace {

// The views point into `text`, which must outlive them. Line breaks count as blanks, so a front's
// points may run over several lines.
std::vector<std::string_view> tokens_of(std::string_view text) {
  std::vector<std::string_view> out;
  constexpr std::string_view ws = " \t\r\n\f\v";
  std::size_t i = 0;
  while (true) {
    i = text.find_first_not_of(ws, i);
    if (i == std::string_view::npos) break;
    const auto end = text.find_first_of(ws, i);
    out.push_back(text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
    if (end == std::string_view::npos) break;
    i = end;
  }
  return out;
}

bool fronts_all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Checks nothing itself: callers test for digits first and pass two or three of them, so the int
// cannot overflow.
int fronts_digits_value(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

// Two digits of latitude, then two or three of longitude, in whole degrees. Longitude is read as
// west, hence the minus: "4097" is 40, -97 and "35105" is 35, -105.
std::optional<GeoPoint> fronts_position(std::string_view token) {
  if ((token.size() != 4 && token.size() != 5) || !fronts_all_digits(token)) return std::nullopt;
  const int lat = fronts_digits_value(token.substr(0, 2));
  const int lon = fronts_digits_value(token.substr(2));
  if (lat > 90 || lon > 180) return std::nullopt;
  return GeoPoint{-static_cast<double>(lon), static_cast<double>(lat)};
}

std::optional<base::SysTime> valid_time(std::string_view token, base::SysTime now) {
  while (!token.empty() && token.back() == 'Z') token.remove_suffix(1);
  if (token.size() != 6 || !fronts_all_digits(token)) return std::nullopt;
  using namespace std::chrono;
  const unsigned month = static_cast<unsigned>(fronts_digits_value(token.substr(0, 2)));
  const unsigned day = static_cast<unsigned>(fronts_digits_value(token.substr(2, 2)));
  // An hour above 23 is held at 23, while a bad month or day refuses the whole time.
  const int hour = std::min(fronts_digits_value(token.substr(4, 2)), 23);
  const year_month_day today{floor<days>(now)};
  year y = today.year();
  // The text carries no year, so it comes from `now`. Read on 1 January 2025, "123118Z" would
  // otherwise land eleven months ahead; this makes it 31 December 2024, 18:00.
  if (month == 12 && today.month() == January) --y;
  const year_month_day date{y, std::chrono::month{month}, std::chrono::day{day}};
  if (!date.ok()) return std::nullopt;
  return time_point_cast<milliseconds>(sys_days{date} + hours{hour});
}

std::optional<FrontKind> front_keyword(std::string_view t) {
  if (t == "COLD") return FrontKind::Cold;
  if (t == "WARM") return FrontKind::Warm;
  if (t == "STNRY") return FrontKind::Stationary;
  if (t == "OCFNT") return FrontKind::Occluded;
  if (t == "TROF") return FrontKind::Trough;
  return std::nullopt;
}

bool intensity_word(std::string_view t) {
  return t == "WK" || t == "MDT" || t == "STRG" || t == "DISS";
}

// A signed 32-bit decimal with an optional "+" or "-".
std::optional<std::int32_t> pressure_value(std::string_view t) {
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  if (t.empty() || !fronts_all_digits(t)) return std::nullopt;
  std::int64_t v = 0;
  for (char c : t) {
    v = v * 10 + (c - '0');
    // Stops long before the 64-bit value could overflow. The bound is one above INT32_MAX so that
    // -2147483648 still passes; the range test after the sign refuses the positive one.
    if (v > std::int64_t{1} << 31) return std::nullopt;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

}  // namespace

SurfaceAnalysis decode_coded_surface_analysis(std::string_view text, base::SysTime now) {
  SurfaceAnalysis out;
  enum class Mode { None, Centres, Front } mode = Mode::None;
  std::optional<SurfaceFront> front;
  std::uint8_t is_high = 0;
  bool expect_pressure = true;
  std::int32_t pressure = 0;

  // Closes the open front, dropping one with fewer than two points, which makes no line. It has to
  // run before each change of section and once after the loop, or the last front would be lost;
  // with no front open it does nothing.
  const auto end_front = [&] {
    if (front && front->points.size() >= 2) out.fronts.push_back(std::move(*front));
    front.reset();
  };

  const auto tokens = tokens_of(text);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string_view t = tokens[i];
    if (t == "VALID") {
      if (i + 1 < tokens.size()) {
        // The word after VALID is used up whether or not it reads as a time, and a later VALID
        // replaces an earlier result.
        out.valid = valid_time(tokens[i + 1], now);
        end_front();
        ++i;
        mode = Mode::None;
      }
      continue;
    }
    if (t == "HIGHS" || t == "LOWS") {
      end_front();
      mode = Mode::Centres;
      is_high = t == "HIGHS" ? 1 : 0;
      // A new section starts with a pressure, even if the last one broke off between a pressure
      // and its position.
      expect_pressure = true;
      continue;
    }
    if (const auto kind = front_keyword(t)) {
      end_front();
      front = SurfaceFront{{}, *kind};
      mode = Mode::Front;
      while (i + 1 < tokens.size() && intensity_word(tokens[i + 1])) ++i;
      continue;
    }
    // `front` is set whenever this mode is, so it can be dereferenced. A point equal to the one
    // before is dropped: "4097 4097 3899" gives two points.
    if (mode == Mode::Front) {
      if (const auto p = fronts_position(t); p && (front->points.empty() || front->points.back() != *p))
        front->points.push_back(*p);
    } else if (mode == Mode::Centres) {
      // Centres come as pairs: "1024 4599 1019 3897" gives 1024 at 45, -99 and 1019 at 38, -97.
      // The word after a pressure ends the pair even when it is no position, so that centre is
      // dropped and the next word is tried as a pressure.
      if (expect_pressure) {
        if (const auto v = pressure_value(t)) {
          pressure = *v;
          expect_pressure = false;
        }
      } else {
        if (const auto p = fronts_position(t)) out.centres.push_back({*p, pressure, is_high});
        expect_pressure = true;
      }
    }
  }
  end_front();
  return out;
}

// With only these characters, no slash, dot, percent sign or question mark can get in, so the
// identifier stays a single path segment.
bool is_product_identifier(std::string_view id) {
  return !id.empty() && id.size() <= 128 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

base::Result<SurfaceAnalysis> fetch_coded_surface_fronts(const base::HttpClient& client) {
  const std::string base = std::string(service::kNwsApi);
  auto list = fetch_nws_text(client, base + "/products/types/COD/locations/SUS", kLdJsonType);
  if (!list) return base::fail(list.error());
  auto list_json = dezova::read_json_answer(*list);
  if (!list_json) return base::fail(list_json.error());
  // An empty list has no such element, and ends in the same error as an identifier that does not
  // pass the test below.
  const base::json::Value* id = json_at_pointer(*list_json, "/@graph/0/id");
  const auto product_id = id ? id->string() : std::nullopt;
  // The identifier comes from the reply and becomes a path segment.
  if (!product_id || !is_product_identifier(*product_id))
    return base::fail("no coded surface analysis available");

  auto product = fetch_nws_text(client, base + "/products/" + std::string(*product_id), kLdJsonType);
  if (!product) return base::fail(product.error());
  auto product_json = dezova::read_json_answer(*product);
  if (!product_json) return base::fail(product_json.error());
  const auto text = product_json->string_at("productText");
  if (!text) return base::fail("coded surface analysis has no text");
  return decode_coded_surface_analysis(*text);
}

base::Result<SurfaceAnalysis> fetch_surface_fronts_job() {
  // The pointer lets the client be made inside the try and used after it. Only a failure to make
  // the client is caught here; the fetch reports its own errors through its Result.
  std::unique_ptr<base::HttpClient> client;
  try {
    client = std::make_unique<base::HttpClient>(base::HttpClientOptions{});
  } catch (const std::exception& e) {
    return base::fail(base::exception_words(e));
  }
  return fetch_coded_surface_fronts(*client);
}

}  // namespace dezova
