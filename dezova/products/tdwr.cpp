/*
 * Turns a terminal radar's Level III product into radials of the shared model, and reads scan
 * times out of object keys. The fetch runs in order: find the newest key, download its object,
 * parse it, then convert the radials; the first three steps each end the fetch when they fail,
 * while a failed conversion still yields a tilt. Reading a key's time is a separate path that
 * needs no network and is not called by the fetch. Nothing is kept between calls.
 */
#include "dezova/products/tdwr.hpp"

#include <limits>

#include "base/log.hpp"
#include "dezova/products/level3/fetch.hpp"

namespace dezova {

std::optional<std::vector<radar_archive::RadarRadial>> tdwr_radials(
    const nexrad_level3::Level3Product& product, bool velocity, std::uint8_t elevation_number,
    std::uint16_t gate_spacing_m) {
  if (!product.radials || !product.elevation || product.radials->radials.empty()) return std::nullopt;
  // Level 2 and up stand for minimum + (level - 2) * increment.
  const float minimum = static_cast<float>(static_cast<std::int16_t>(product.thresholds[0])) / 10.0f;
  // Both thresholds are signed tenths: -320 and 5 give a minimum of -32.0 and an increment of 0.5.
  const float increment = static_cast<float>(static_cast<std::int16_t>(product.thresholds[1])) / 10.0f;
  // The scale and offset below both divide by the increment.
  if (increment == 0) return std::nullopt;
  const auto& image = *product.radials;

  std::vector<radar_archive::RadarRadial> out;
  out.reserve(image.radials.size());
  for (std::size_t i = 0; i < image.radials.size(); ++i) {
    const auto& source = image.radials[i];
    radar_archive::MomentData moment;
    moment.values = source.data;
    moment.gate_count = static_cast<std::uint16_t>(source.data.size());
    moment.scale = 1.0f / increment;
    // Rearranges the level formula into (level - offset) / scale. With minimum -32.0 and increment
    // 0.5, scale is 2 and offset 66, so level 2 gives -32.0 and level 66 gives 0.
    moment.offset = 2.0f - minimum / increment;
    moment.first_gate_range_m =
        static_cast<std::uint16_t>(std::uint32_t{image.first_bin} * std::uint32_t{gate_spacing_m});
    moment.gate_interval_m = gate_spacing_m;
    moment.word_size_bits = 8;

    radar_archive::RadarRadial radial;
    (velocity ? radial.velocity : radial.reflectivity) = std::move(moment);
    radial.collection_time_ms = 0;
    radial.azimuth_deg = source.start_angle;
    // The first radial's width is applied to the whole sweep.
    radial.azimuth_spacing_deg = image.radials.front().angle_delta;
    radial.elevation_deg = *product.elevation;
    radial.radial_status = radar_archive::radial_status_from_code(3);
    radial.azimuth_number = static_cast<std::uint16_t>(i);
    radial.elevation_number = elevation_number;
    out.push_back(std::move(radial));
  }
  return out;
}

std::optional<TdwrTilt> fetch_tdwr_product(const base::HttpClient& client, std::string_view prefix,
                                           std::string_view product_name, unsigned index,
                                           std::uint16_t gate_spacing_m) {
  const auto key = level3::newest_listed_key(client, prefix);
  if (!key) return std::nullopt;
  const auto body = level3::download_level3_object(client, *key);
  if (!body) return std::nullopt;
  const auto product = nexrad_level3::parse_level3_product(level3::body_bytes(*body));
  if (!product) {
    base::log_warn("dezova::tdwr", "tdwr decode {}: {}", *key, nexrad_level3::describe(product.error()));
    return std::nullopt;
  }
  // The name only picks the moment to fill; the object comes from the prefix, so the caller must
  // pass a matching pair.
  const bool velocity = product_name.size() >= 2 && product_name.starts_with("TV");
  TdwrTilt tilt;
  tilt.elevation_number = static_cast<std::uint8_t>(index + 1);
  tilt.index = index;
  tilt.key = *key;
  // May be absent in a returned tilt, so callers must test it apart from the tilt itself.
  tilt.radar_radials = tdwr_radials(*product, velocity, tilt.elevation_number, gate_spacing_m);
  return tilt;
}

std::optional<std::uint32_t> parse_tdwr_key_number(std::span<const std::string_view> fields,
                                                   std::size_t field_count, std::size_t position) {
  // Checked before the unsigned subtraction, which would otherwise wrap. Counting from the end
  // lets extra leading fields shift the index: position 2 is field 2 of eight, but field 3 of
  // nine.
  if (field_count + position < 8) return std::nullopt;
  const std::size_t at = field_count + position - 8;
  if (at >= fields.size()) return std::nullopt;
  std::string_view s = fields[at];
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    // Testing after each digit keeps the 64-bit value from overflowing, however long the field is.
    if (v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

std::optional<std::chrono::sys_seconds> tdwr_key_time(std::string_view key) {
  if (const auto slash = key.rfind('/'); slash != std::string_view::npos) key.remove_prefix(slash + 1);
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t us = key.find('_', start);
    // Empty fields are kept and counted, so a doubled underscore shifts nothing silently; an empty
    // date field fails to parse.
    fields.push_back(key.substr(start, us == std::string_view::npos ? std::string_view::npos : us - start));
    if (us == std::string_view::npos) break;
    start = us + 1;
  }
  if (fields.size() < 8) return std::nullopt;
  std::uint32_t v[6];
  for (std::size_t k = 0; k < 6; ++k) {
    const auto n = parse_tdwr_key_number(fields, fields.size(), k + 2);
    if (!n) return std::nullopt;
    v[k] = *n;
  }
  using namespace std::chrono;
  // Bounds come before the calendar types, which store narrower values than the parsed 32 bits.
  if (v[0] > 32767 || v[1] > 12 || v[2] > 31) return std::nullopt;
  const year_month_day day{year{static_cast<int>(v[0])}, month{v[1]}, std::chrono::day{v[2]}};
  // Rejects what the bounds let through, such as month 0 or 30 February; a leap second of 60 is
  // refused too.
  if (!day.ok() || v[3] > 23 || v[4] > 59 || v[5] > 59) return std::nullopt;
  return sys_days(day) + hours(v[3]) + minutes(v[4]) + seconds(v[5]);
}

}  // namespace dezova
