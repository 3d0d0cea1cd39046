#include "dezova/feeds/reports/mping.hpp"

#include <fmt/chrono.h>
#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "base/exception_words.hpp"
#include "base/ascii.hpp"
#include "base/clock.hpp"
#include "base/utf8.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/text/json_text.hpp"

namespace dezova {
namespace {

using nlohmann::json;

// About a century: beyond it the window's start leaves the calendar.
constexpr std::int64_t kMaxLookbackMinutes = 100LL * 366 * 24 * 60;

}  // namespace

MpingPrecip mping_category(std::string_view description) {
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
  for (char& c : lower) c = base::ascii_lower(c);
  for (const auto& [text, category] : kTests)
    if (lower.find(text) != std::string::npos) return category;
  return MpingPrecip::Mixed;
}

base::Result<std::vector<MpingReport>> read_mping_reports(std::string_view body, base::UtcTime now) {
  json doc;
  try {
    doc = dezova::parse_json(body);
  } catch (const json::exception& e) {
    return base::fail(base::exception_words(e));
  }
  const auto results = doc.is_object() ? doc.find("results") : doc.end();
  if (!doc.is_object() || results == doc.end() || !results->is_array()) return base::fail("no results array");
  std::vector<MpingReport> out;
  for (const auto& r : *results) {
    if (!r.is_object()) continue;
    const auto geom = r.find("geom");
    if (geom == r.end() || !geom->is_object()) continue;
    const auto coords = geom->find("coordinates");
    if (coords == geom->end() || !coords->is_array() || coords->size() < 2) continue;
    if (!(*coords)[0].is_number() || !(*coords)[1].is_number()) continue;
    const auto description = r.find("description");
    if (description == r.end() || !description->is_string()) continue;
    MpingReport report;
    report.description = description->get<std::string>();
    report.lon = (*coords)[0].get<double>();
    report.lat = (*coords)[1].get<double>();
    report.time = now;
    if (const auto t = r.find("obtime"); t != r.end() && t->is_string())
      if (auto parsed = base::parse_rfc3339_strict(t->get_ref<const std::string&>())) report.time = *parsed;
    report.category = mping_category(report.description);
    out.push_back(std::move(report));
  }
  return out;
}

base::Result<std::vector<MpingReport>> fetch_mping_reports(const base::HttpClient& client,
                                                           std::string_view key,
                                                           std::int64_t lookback_minutes) {
  if (key.empty()) return base::fail("no mPING key");
  if (lookback_minutes > kMaxLookbackMinutes || lookback_minutes < -kMaxLookbackMinutes)
    return base::fail(fmt::format("mPING look-back of {} minutes is out of range", lookback_minutes));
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
  return read_mping_reports(*body, base::clock().now());
}

}  // namespace dezova
