/*
 * Asks the mPING service for recent precipitation reports and turns its JSON answer into
 * categorised records. The fetch checks the key and the look-back, builds the request and hands
 * the body to the reader, which walks the entries and derives the category from the description
 * text. An entry without a usable position or description is skipped, while a body that is not
 * JSON or has no results array fails as a whole.
 */
#include "dezova/feeds/reports/mping.hpp"

#include <fmt/chrono.h>
#include <fmt/core.h>

#include "base/ascii.hpp"
#include "base/clock.hpp"
#include "base/utf8.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/text/json_text.hpp"

namespace dezova {
namespace {

// About a century: beyond it the window's start leaves the calendar.
constexpr std::int64_t kMaxLookbackMinutes = 100LL * 366 * 24 * 60;

}  // namespace

MpingPrecip mping_category(std::string_view description) {
  // The order settles descriptions that match several rows: "Freezing Rain" holds both "freezing"
  // and "rain" and has to end as Freezing, so the plain rain and snow rows stay below the special
  // ones.
  static constexpr std::pair<std::string_view, MpingPrecip> kTests[] = {
      {"none", MpingPrecip::NoPrecip},
      {"no precip", MpingPrecip::NoPrecip},
      {"hail", MpingPrecip::Hail},
      {"freezing", MpingPrecip::Freezing},
      {"ice pellet", MpingPrecip::IcePellets},
      {"sleet", MpingPrecip::IcePellets},
      {"mixed", MpingPrecip::Mixed},
      {"and/or ice", MpingPrecip::Mixed},
      {"snow", MpingPrecip::Snow},
      {"graupel", MpingPrecip::Snow},
      {"rain", MpingPrecip::Rain},
      {"drizzle", MpingPrecip::Rain},
  };
  std::string lower(description);
  // The table texts are lower case, so the description has to be lowered before the search.
  for (char& c : lower) c = base::ascii_lower(c);
  for (const auto& [text, category] : kTests)
    if (lower.find(text) != std::string::npos) return category;
  return MpingPrecip::Mixed;
}

base::Result<std::vector<MpingReport>> read_mping_reports(std::string_view body, base::UtcTime now) {
  auto doc = dezova::parse_json_value(body);
  if (!doc) return base::fail("not valid JSON: " + doc.error());
  const base::json::Value::Array* results = doc->array_at("results");
  if (!results) return base::fail("no results array");
  std::vector<MpingReport> out;
  for (const auto& r : *results) {
    const base::json::Value* geom = r.object_at("geom");
    const base::json::Value::Array* coords = geom ? geom->array_at("coordinates") : nullptr;
    if (!coords || coords->size() < 2) continue;
    // GeoJSON puts longitude first; a third value such as a height is ignored.
    const auto lon = (*coords)[0].number(), lat = (*coords)[1].number();
    if (!lon || !lat) continue;
    const auto description = r.string_at("description");
    if (!description) continue;
    MpingReport report;
    report.description = std::string(*description);
    report.lon = *lon;
    report.lat = *lat;
    // Set before the parse, so a missing obtime and one that cannot be parsed both leave `now` in
    // place.
    report.time = now;
    if (const auto t = r.string_at("obtime"))
      if (auto parsed = base::parse_rfc3339_strict(*t)) report.time = *parsed;
    report.category = mping_category(report.description);
    out.push_back(std::move(report));
  }
  return out;
}

base::Result<std::vector<MpingReport>> fetch_mping_reports(const base::HttpClient& client,
                                                           std::string_view key,
                                                           std::int64_t lookback_minutes) {
  if (key.empty()) return base::fail("no mPING key");
  // Tested before the subtraction below. Both signs are bounded because a negative look-back is
  // accepted and puts the start after the present; the limit is 52,704,000 minutes.
  if (lookback_minutes > kMaxLookbackMinutes || lookback_minutes < -kMaxLookbackMinutes)
    return base::fail(fmt::format("mPING look-back of {} minutes is out of range", lookback_minutes));
  // Floored to whole seconds so that the query text carries no fraction.
  const auto start =
      std::chrono::floor<std::chrono::seconds>(base::clock().now()) - std::chrono::minutes(lookback_minutes);

  FeedRequest request;
  request.url = fmt::format("{}/mping/api/v2/reports", service::kMping);
  request.query = {{"category", "Rain/Snow"}, {"obtime_gte", fmt::format("{:%Y-%m-%d %H:%M:%S}", start)}};
  request.headers = {{"Authorization", fmt::format("Token {}", key)}};
  // The shared client's own headers only, besides the key.
  request.send_user_agent = false;
  auto body = fetch_feed_text(client, request);
  if (!body) return base::fail(body.error());
  // The clock is read again here, so a report without a time gets the moment of reading, not that
  // of the request.
  return read_mping_reports(*body, base::clock().now());
}

}  // namespace dezova
