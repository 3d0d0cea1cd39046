/*
 * Downloads a point's event list, reads it into typed events and reduces those to counts. Reading
 * keeps only events with a parseable issue time, which lets the summary place each one in a year
 * and on a day; undated warnings travel beside the list as a bare count. The summary gathers its
 * counts in ordered maps, and its first year, tie rules and name order all rest on their ascending
 * keys.
 */
#include "dezova/feeds/alerts/warning_history.hpp"

#include <algorithm>
#include <map>

#include <fmt/core.h>

#include "dezova/feeds/feed.hpp"
#include "dezova/text/json_answer.hpp"

namespace dezova {
namespace {

std::string warning_history_text_of(const base::json::Value& object, std::string_view key) {
  return std::string(object.string_at(key).value_or(std::string_view()));
}

template <class Key>
std::optional<std::pair<Key, std::size_t>> greatest_count(const std::map<Key, std::size_t>& counts) {
  std::optional<std::pair<Key, std::size_t>> best;
  // Keys ascend, so ">=" lets the later key win a tie.
  for (const auto& [key, n] : counts)
    if (!best || n >= best->second) best = std::pair{key, n};
  return best;
}

}  // namespace

base::Result<WarningEventList> read_warning_events(std::string_view body) {
  const auto doc = dezova::read_json_answer(body);
  if (!doc) return base::fail(doc.error());
  WarningEventList out;
  const base::json::Value::Array* events = doc->array_at("events");
  if (!events) return out;
  for (const auto& e : *events) {
    if (!e.is_object()) continue;
    std::optional<base::UtcTime> issue;
    if (const auto at = e.string_at("issue")) {
      // A blank may stand between date and time, as RFC 3339 allows.
      std::string text(*at);
      // Index 10 follows the ten characters of the date, so "2024-05-06 21:10:00Z" becomes
      // "2024-05-06T21:10:00Z"; the size test keeps the index in range.
      if (text.size() > 10 && text[10] == ' ') text[10] = 'T';
      if (auto t = base::parse_rfc3339_strict(text)) issue = *t;
    }
    std::string significance = warning_history_text_of(e, "significance");
    if (!issue) {
      // An undated event of another significance is dropped without being counted.
      if (significance == "W") ++out.undated_warnings;
      continue;
    }
    out.events.push_back(WarningEvent{std::move(significance), warning_history_text_of(e, "name"), *issue});
  }
  return out;
}

base::Result<WarningEventList> fetch_warning_events_at_point(const base::HttpClient& client,
                                                             std::string_view edate, double lon, double lat) {
  FeedRequest request;
  request.url = fmt::format("{}/json/vtec_events_bypoint.py", service::kIem);
  request.query = {{"lon", number_text(lon)},
                   {"lat", number_text(lat)},
                   {"sdate", "1986-01-01"},
                   {"edate", std::string(edate)}};
  auto body = fetch_feed_text(client, request);
  if (!body) return base::fail(body.error());
  return read_warning_events(*body);
}

WarningHistory summarize_warning_history(const WarningEventList& list) {
  using namespace std::chrono;
  std::map<std::string, std::size_t> names;
  std::map<std::int32_t, std::size_t> per_year;
  std::map<sys_days, std::size_t> per_day;
  WarningHistory h;
  h.undated_warnings = list.undated_warnings;
  for (const auto& e : list.events) {
    if (e.significance != "W") continue;
    ++h.total_warnings;
    ++names[e.name];
    // The parser keeps times within the nanosecond range, so the day is in the calendar.
    const sys_days day = floor<days>(e.issue);
    // Years and days are taken in UTC: a warning issued at 2024-01-01T02:00Z counts for 2024 even
    // where the local date is still 31 December.
    ++per_year[static_cast<int>(year_month_day(day).year())];
    ++per_day[day];
  }
  if (!per_year.empty()) h.first_year = per_year.begin()->first;
  h.busiest_year = greatest_count(per_year);
  if (const auto d = greatest_count(per_day)) h.worst_day = std::pair{year_month_day(d->first), d->second};
  h.by_name.assign(names.begin(), names.end());
  // The names arrive ascending from the map and a stable sort keeps that order among equal counts:
  // Flash Flood 2, Severe 5, Tornado 2 becomes Severe, Flash Flood, Tornado.
  std::stable_sort(h.by_name.begin(), h.by_name.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  return h;
}

}  // namespace dezova
