#pragma once
// Terminal Doppler Weather Radar tilts: one Level III product per tilt in the
// public bucket (TZ0..TZ2 reflectivity, TV0..TV2 velocity), turned into radials
// of the shared radar model, ready to become one sweep of a RadarScan.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/http.hpp"
#include "nexrad-level3/product.hpp"
#include "radar-archive/scan.hpp"

namespace dezova {

struct TdwrTilt {
  std::optional<std::vector<radar_archive::RadarRadial>> radar_radials;  // absent when the product gives none
  std::uint8_t elevation_number = 0;                                     // index + 1
  unsigned index = 0;
  std::string key;  // the object downloaded
};

// The newest object under `prefix` (SSS_PPP_YYYY_MM_DD), parsed and converted.
// Absent when nothing is listed, a request fails or the product does not parse. Blocks.
std::optional<TdwrTilt> fetch_tdwr_product(const base::HttpClient& client, std::string_view prefix,
                                           std::string_view product_name, unsigned index,
                                           std::uint16_t gate_spacing_m);

// The product's digital radials as model radials; absent without radials, an
// elevation or a non-zero increment.
std::optional<std::vector<radar_archive::RadarRadial>> tdwr_radials(
    const nexrad_level3::Level3Product& product, bool velocity, std::uint8_t elevation_number,
    std::uint16_t gate_spacing_m);

// The key field at index field_count + position - 8 as an unsigned decimal
// number ("07" -> 7, "+59" -> 59); positions 6 and 7 are the minutes and seconds.
std::optional<std::uint32_t> parse_tdwr_key_number(std::span<const std::string_view> fields,
                                                   std::size_t field_count, std::size_t position);

// The scan time of a TDWR product key: the last six '_'-fields of its name
// (after the last '/'), which needs at least eight fields, as year, month,
// day, hour, minute and second (UTC). Nothing for a date that does not exist
// or an hour, minute or second out of range.
std::optional<std::chrono::sys_seconds> tdwr_key_time(std::string_view key);

}  // namespace dezova
