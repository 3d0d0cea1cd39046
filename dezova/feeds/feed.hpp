#pragma once
// What every weather-data fetcher shares: the service base addresses, the
// weather-data User-Agent, the status rule, text decoding and number texts.
// Each service's address is written here once; tests redirect it through the
// HTTP client's rewrite table.

#include <cstdint>
#include <functional>
#include "base/json_value.hpp"
#include <string>
#include <string_view>

#include "base/http.hpp"
#include "base/result.hpp"

namespace dezova {

namespace service {
inline constexpr std::string_view kNwsApi = "https://api.weather.gov";
inline constexpr std::string_view kSpc = "https://www.spc.noaa.gov";
inline constexpr std::string_view kIem = "https://mesonet.agron.iastate.edu";
inline constexpr std::string_view kNhc = "https://www.nhc.noaa.gov";
inline constexpr std::string_view kAviationWeather = "https://aviationweather.gov";
// The NOAA map service (ArcGIS REST) and the MRMS data service.
inline constexpr std::string_view kNoaaMapServices = "https://mapservices.weather.noaa.gov";
inline constexpr std::string_view kMrms = "https://mrms.ncep.noaa.gov";
inline constexpr std::string_view kNwsTextServer = "https://tgftp.nws.noaa.gov";
inline constexpr std::string_view kSpotterNetwork = "https://www.spotternetwork.org";
inline constexpr std::string_view kMping = "https://mping.ou.edu";
inline constexpr std::string_view kPlaceSearch = "https://nominatim.openstreetmap.org";
}  // namespace service

// "gustline (<project page>, <contact>)", sent by the weather-data requests.
inline constexpr std::string_view kWeatherUserAgent =
    "gustline (https://gustline.example/, gustline-maintainers@gustline.example)";

inline constexpr std::string_view kGeoJsonType = "application/geo+json";
inline constexpr std::string_view kLdJsonType = "application/ld+json";

// What one reply of a feed may hold, off the wire or decoded: a national
// alerts document or a day of reports is a few megabytes, so a text feed that
// runs past this is broken or hostile. Binary products keep caps of their own.
inline constexpr std::uint64_t kFeedTextCap = 64ull << 20;

struct FeedRequest {
  std::string url;
  base::HttpHeaders query;    // form-encoded onto the URL
  base::HttpHeaders headers;  // after User-Agent; CR or LF in a value is refused
  bool send_user_agent = true;
  bool check_status = true;  // a status from 400 to 599 is an error
  std::uint64_t max_body_bytes = kFeedTextCap;
  // Every address of the request, each redirect's too (base::HttpRequest::hop_allowed).
  std::function<bool(std::string_view url)> hop_allowed;
};

// One GET; the body decoded as text (ill-formed UTF-8 replaced, base::decode_utf8_lossy).
base::Result<std::string> fetch_feed_text(const base::HttpClient& client, const FeedRequest& request);

// A GET of the National Weather Service API: weather-data User-Agent and
// Accept "application/geo+json" (or `accept`).
base::Result<std::string> fetch_nws_text(const base::HttpClient& client, std::string url,
                                         std::string_view accept = kGeoJsonType);

// An address taken from a reply that may be followed: https on the National
// Weather Service API's own host.
bool is_nws_api_url(std::string_view url);

// The value at a JSON pointer ("/properties/forecast"); nothing where the
// document has none, also where an array or a scalar stands on the way.
const base::json::Value* json_at_pointer(const base::json::Value& doc, std::string_view pointer);

// Refuses header values that could split the request (CR or LF).
base::Status check_header_value(std::string_view name, std::string_view value);

// The shortest decimal text that reads back to the same 64-bit value,
// never with an exponent ("0.1", "-97.5", "100000000000000000000").
std::string number_text(double value);

// A number with a fixed count of decimals, rounded half to even as printf does.
std::string number_text_fixed(double value, int decimals);

}  // namespace dezova
