/*
 * Asks the air quality service for the last hour's readings inside a box and turns the JSON reply
 * into one record per usable row. The fetch checks the key, builds the address, downloads the text
 * and hands it to the parser, which needs no network and can be called alone. The parser works in
 * two stages: it finds where an array element ends, then reads that stretch with a reader of its
 * own, so a bad row cannot disturb the position in the list. Nothing is kept between calls.
 */
#include "dezova/feeds/observations/air_quality.hpp"

#include <cmath>
#include <limits>
#include <optional>

#include <fmt/chrono.h>
#include <fmt/core.h>

#include "base/json_reader.hpp"
#include "base/log.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/observations/stations.hpp"
#include "dezova/feeds/reply_checks.hpp"

namespace dezova {
namespace {

namespace bjson = base::json;

// A row as read, before the index is rounded and the category chosen. A null and a missing member
// both leave an optional empty.
struct AirQualityRow {
  double lat = 0, lon = 0, aqi = 0;
  std::optional<std::int32_t> category;
  std::optional<std::string> parameter, site_name;
};

// The position in this table is the index that the switch in read_row tests, so the two must
// change together. The flag marks a member the row cannot do without.
constexpr bjson::FieldSpec kRowFields[] = {
    {"Latitude", true}, {"Longitude", true}, {"AQI", true}, {"Category"}, {"Parameter"}, {"SiteName"},
};
const bjson::RecordShape kRowShape{"Row", kRowFields};

// Tests for null before reading a string, so a null leaves the output empty and is no error.
bjson::Status read_optional_text(bjson::Reader& r, std::optional<std::string>& out) {
  auto null = r.read_null();
  if (!null) return bjson::fail(std::move(null.error()));
  if (*null) return {};
  auto s = r.read_string();
  if (!s) return bjson::fail(std::move(s.error()));
  out = std::move(*s);
  return {};
}

// The text must span exactly one JSON value, as read_air_quality cuts it; anything after that
// value is not checked here.
bjson::Expected<AirQualityRow> read_row(std::string_view text) {
  bjson::Reader r(text);
  AirQualityRow row;
  auto s = bjson::read_record(r, kRowShape, [&](std::size_t i, bjson::Reader& rd) -> bjson::Status {
    switch (i) {
      case 0:
      case 1:
      case 2: {
        auto v = rd.read_f64();
        if (!v) return bjson::fail(std::move(v.error()));
        (i == 0 ? row.lat : i == 1 ? row.lon : row.aqi) = *v;
        return {};
      }
      case 3: {
        auto null = rd.read_null();
        if (!null) return bjson::fail(std::move(null.error()));
        if (*null) return {};
        auto v = rd.read_i64("i32");
        if (!v) return bjson::fail(std::move(v.error()));
        // The bounds are tested on the 64-bit value because the cast below would wrap: 4294967297
        // would turn into category 1.
        if (*v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max())
          return bjson::fail(bjson::custom_error("Category out of the 32-bit range"));
        row.category = static_cast<std::int32_t>(*v);
        return {};
      }
      case 4:
        return read_optional_text(rd, row.parameter);
      default:
        return read_optional_text(rd, row.site_name);
    }
  });
  if (!s) return bjson::fail(std::move(s.error()));
  return row;
}

// Halves round away from zero, so 50.5 becomes 51 and falls in category 2. The caller has already
// dropped negative values, so only the upper end needs a bound.
std::int32_t round_aqi(double aqi) {
  const double r = std::round(aqi);
  // Written as a negated less-than so that NaN takes this branch too; casting NaN or too large a
  // double to an integer is undefined.
  if (!(r < 2147483647.0)) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

}  // namespace

// The tests run upwards and the first that holds decides: 150 gives 3, 151 gives 4.
std::uint8_t aqi_category(std::int32_t aqi) {
  if (aqi <= 50) return 1;
  if (aqi <= 100) return 2;
  if (aqi <= 150) return 3;
  if (aqi <= 200) return 4;
  if (aqi <= 300) return 5;
  return 6;
}

base::Result<std::vector<AirQualityObs>> read_air_quality(std::string_view text) {
  std::vector<AirQualityObs> out;
  bjson::Reader r(text);
  std::size_t index = 0;
  // Each row's extent is found by a syntax-only skip, then the row is read on
  // its own: a row that breaks the record rules is passed over, while text
  // that is not JSON at all still fails the whole reply.
  auto s = bjson::read_list(r, [&](bjson::Reader& rd) -> bjson::Status {
    (void)rd.peek_ws();
    // Taken after the blanks, so the row text starts at the value itself.
    const std::size_t start = rd.offset();
    // Without the end of this value there is no place to resume from, so the error ends the list.
    if (auto skip = rd.skip_value(); !skip) return skip;
    const std::string_view row_text = text.substr(start, rd.offset() - start);
    // Counts skipped rows too, so the number in the warning is the row's place in the reply, from
    // 0.
    const std::size_t n = index++;
    auto row = read_row(row_text);
    if (!row) {
      base::log_warn(kStationsLogTarget, "air quality row {} skipped: {}", n, row.error().text());
      return {};
    }
    // A negative index is treated as no reading, and the row is dropped without a warning.
    if (row->aqi < 0) return {};
    AirQualityObs o;
    o.aqi = round_aqi(row->aqi);
    // A delivered category is kept when it lies in 1 to 6. Otherwise, as with null, 0 or 7, it is
    // worked out from the rounded index: 120 gives 3.
    o.category = row->category && *row->category >= 1 && *row->category <= 6
                     ? static_cast<std::uint8_t>(*row->category)
                     : aqi_category(o.aqi);
    o.parameter = row->parameter.value_or("");
    o.site_name = row->site_name.value_or("");
    o.lat = row->lat;
    o.lon = row->lon;
    out.push_back(std::move(o));
    return {};
  });
  if (!s) return base::fail(s.error().text());
  // Text after the closing bracket fails the reply, even though the rows were read.
  if (auto end = r.end_document(); !end) return base::fail(end.error().text());
  return out;
}

std::string air_quality_url(std::string_view key, double west, double south, double east, double north,
                            base::UtcTime now) {
  // Whole UTC hours: at 14:37 the request runs from T13 to T14.
  const auto hour = std::chrono::floor<std::chrono::hours>(now);
  const auto start = hour - std::chrono::hours(1);
  return fmt::format(
      "{}/aq/data/"
      "?startDate={:%Y-%m-%dT%H}&endDate={:%Y-%m-%dT%H}&parameters=OZONE,PM25,PM10&BBOX={:.4f},{:.4f},"
      "{:.4f},{:.4f}&dataType=A&format=application/"
      "json&verbose=1&monitorType=2&includerawconcentrations=0&API_KEY={}",
      service::kAirNow, std::chrono::sys_seconds(start), std::chrono::sys_seconds(hour), west, south, east,
      north, key);
}

base::Result<std::vector<AirQualityObs>> fetch_air_quality(const base::HttpClient& client,
                                                           std::string_view key, double west, double south,
                                                           double east, double north, base::UtcTime now) {
  // The key is written into the address unencoded: keep it to the letters and
  // signs a key is made of, so it cannot add query members of its own.
  for (const char c : key)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'))
      return base::fail("the air quality key holds characters a key cannot have");
  FeedRequest req;
  req.url = air_quality_url(key, west, south, east, north, now);
  auto body = fetch_feed_text(client, req);
  if (!body) return base::fail(body.error());
  return read_air_quality(*body);
}

}  // namespace dezova
