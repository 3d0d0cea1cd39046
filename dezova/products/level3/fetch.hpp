#pragma once
// Bringing one current Level III product of a site into the system: the newest
// object of the public Level III bucket, or the latest product the National
// Weather Service's text-file server keeps. Both end in the product parser;
// a product that cannot be had is an error that says why (the listing's or
// download's own error with its host, the status, the decoder's text).
// Calls block: run them on the runtime.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/http.hpp"
#include "base/result.hpp"
#include "nexrad-level3/product.hpp"

namespace dezova::level3 {

// The services' base addresses; tests send them to a loopback server through
// the client's rewrite table.
inline constexpr std::string_view kLevel3BucketUrl = "https://unidata-nexrad-level3.s3.amazonaws.com";
inline constexpr std::string_view kTextServerRadarUrl =
    "https://tgftp.nws.noaa.gov/SL.us008001/DF.of/DC.radar";
// The text-file server asks callers to say who they are.
inline constexpr std::string_view kTextServerUserAgent =
    "gustline (https://gustline.example, radar@gustline.example)";

using nexrad_level3::Level3Product;

struct LatestLevel3Product {
  Level3Product product;
  std::optional<std::chrono::sys_seconds> scan_time;  // from the object key
};

// How far a product's volume time may lie from the time its key names. A
// volume takes at most about ten minutes (the slow clear-air patterns) and
// its products are filed within minutes of its end; an object further off is
// stale or mislabelled, and would pass for the newest product.
inline constexpr std::chrono::minutes kLevel3KeyTimeTolerance{20};

// Fails "<key> holds the volume of <time>Z, not of the time its key names"
// when the two are further apart than the tolerance; passes when either is unknown.
base::Status check_level3_volume_time(const Level3Product& product, std::string_view key);

// The newest object of `site` (three letters) and `product` (as the keys spell
// it, "NST") in the bucket, listed for today (UTC by `clock`) and then for
// yesterday. An object that fails to download, decode or pass the volume-time
// check gives way to the next day's newest; when none is had, the last
// failure, or "no NST product listed for TLX".
base::Result<LatestLevel3Product> fetch_latest_level3_product(const base::HttpClient& client,
                                                              std::string_view site, std::string_view product,
                                                              const base::Clock& clock = base::clock());

// The latest product of a text-server directory ("134il", "p62ss", ...) of `site`.
base::Result<Level3Product> fetch_text_server_level3_product(const base::HttpClient& client,
                                                             std::string_view site,
                                                             std::string_view product_dir);

// "KTLX" -> "TLX": the three-letter code the products are filed under. Any
// text that is not four bytes beginning with "K" is used unchanged.
std::string_view level3_site_code(std::string_view site);

// Shared with the TDWR tilt download.

// SSS_PPP_YYYY_MM_DD: the listing prefix of one site, product and UTC day.
std::string listing_prefix(std::string_view site, std::string_view product, std::chrono::sys_days day);
// The newest key listed for `prefix`, following the listing's pages (at most
// kMaxListingPages); nothing when a page fails or no page names a key.
inline constexpr std::size_t kMaxListingPages = 64;
std::optional<std::string> newest_listed_key(const base::HttpClient& client, std::string_view prefix);
// The token of the next page of a truncated listing; nothing on the last page.
std::optional<std::string> next_continuation_token(std::string_view listing);
// The text from the last "<Key>" of a listing to the following "</Key>".
std::optional<std::string> last_listed_key(std::string_view listing);
// The bytes of one bucket object; nothing on a failed request or a non-success status.
std::optional<std::string> download_level3_object(const base::HttpClient& client, std::string_view key);
// SSS_PPP_YYYY_MM_DD_HH_MM_SS: the fields after the product, read as a UTC time.
std::optional<std::chrono::sys_seconds> level3_key_scan_time(std::string_view key);

// The bytes of a response body as the parser takes them.
std::span<const std::uint8_t> body_bytes(const std::string& body);

}  // namespace dezova::level3
