/*
 * Fetches local storm reports as GeoJSON and flattens the features into StormReport records. The
 * fetch picks the time span and passes the body to the reader, which needs a properties object
 * with both coordinates and skips a feature without them. Other members are optional: absent texts
 * become empty and an absent type becomes Other.
 */
#include "dezova/feeds/reports/storm_reports.hpp"

#include <cmath>

#include <fmt/core.h>

#include "base/number_text.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/text/tokens.hpp"
#include "dezova/text/json_text.hpp"

namespace dezova {
namespace {

using base::json::Value;

std::string storm_reports_text_member(const Value& object, std::string_view key) {
  return std::string(object.string_at(key).value_or(""));
}

// UTF-8 continuation bytes have the form 10xxxxxx, and the mask keeps just those top two bits.
bool is_continuation_byte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// "2024-05-20T18:04:00Z" -> "1804": the hours and minutes at bytes 12 to 16.
std::string storm_reports_report_time(const Value& properties) {
  const std::string valid = storm_reports_text_member(properties, "valid");
  // Both ends of the slice must fall between characters, or it would cut a multi-byte one in half.
  // A text of exactly 16 bytes ends with the slice and needs no test at its end.
  if (valid.size() < 16 || is_continuation_byte(valid[11])) return {};
  if (valid.size() > 16 && is_continuation_byte(valid[16])) return {};
  std::string out;
  for (char c : std::string_view(valid).substr(11, 5))
    if (c != ':') out.push_back(c);
  return out;
}

std::string report_magnitude(const Value& properties) {
  const double value = properties.number_at("magf").value_or(0);
  // Written as a negation so that NaN is refused along with zero and negative values.
  if (!(value > 0)) return {};
  // Whole values are written without decimals, others with two: 60 with unit "MPH" gives "60 MPH",
  // 1.75 with "INCH" gives "1.75 INCH". The trim removes the blank left over when there is no
  // unit.
  const std::string number =
      std::floor(value) == value ? base::fixed_number(value, 0) : base::fixed_number(value, 2);
  return std::string(
      trim_whitespace(fmt::format("{} {}", number, storm_reports_text_member(properties, "unit"))));
}

}  // namespace

StormReportKind storm_report_kind(std::string_view code) {
  if (code == "T") return StormReportKind::Tornado;
  if (code == "D" || code == "G") return StormReportKind::Wind;
  if (code == "H") return StormReportKind::Hail;
  if (code == "E" || code == "F") return StormReportKind::Flood;
  return StormReportKind::Other;
}

base::Result<std::vector<StormReport>> read_local_storm_reports(std::string_view body) {
  const auto doc = dezova::parse_json_value(body);
  if (!doc) return base::fail(fmt::format("the answer is no GeoJSON document: not valid JSON: {}", doc.error()));
  std::vector<StormReport> out;
  const Value::Array* features = doc->array_at("features");
  if (!features) return out;
  for (const auto& feature : *features) {
    const Value* p = feature.object_at("properties");
    if (!p) continue;
    const auto lat = p->number_at("lat"), lon = p->number_at("lon");
    // Presence is what counts here; a coordinate of 0 is kept.
    if (!lat || !lon) continue;
    StormReport r;
    r.time = storm_reports_report_time(*p);
    r.magnitude = report_magnitude(*p);
    r.city = storm_reports_text_member(*p, "city");
    r.county = storm_reports_text_member(*p, "county");
    r.state = storm_reports_text_member(*p, "state");
    r.remark = storm_reports_text_member(*p, "remark");
    r.lat = *lat;
    r.lon = *lon;
    const auto type = p->string_at("type");
    r.category = type ? storm_report_kind(*type) : StormReportKind::Other;
    out.push_back(std::move(r));
  }
  return out;
}

base::Result<std::vector<StormReport>> fetch_local_storm_reports(
    const base::HttpClient& client, const std::optional<StormReportWindow>& window) {
  FeedRequest request;
  request.url = fmt::format("{}/geojson/lsr.geojson", service::kIem);
  // One form of time span goes out, either the start and end texts or a number of hours, not both.
  if (window)
    request.query = {{"sts", window->first}, {"ets", window->second}};
  else
    request.query = {{"hours", "6"}};
  auto body = fetch_feed_text(client, request);
  if (!body) return base::fail(body.error());
  return read_local_storm_reports(*body);
}

}  // namespace dezova
