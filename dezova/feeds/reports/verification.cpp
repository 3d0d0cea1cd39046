/*
 * Fetches warning verification figures for one office and time span, reads them into a
 * VerificationStats and writes such a record as CSV. The reader takes the summary block, the
 * warning events and the storm reports from one JSON document and sorts both lists by time.
 * Missing summary numbers become 0, whereas an event or report without its times is left out. Lead
 * times and magnitudes stay optional from the reader to the CSV, where an absent one is an empty
 * cell.
 */
#include "dezova/feeds/reports/verification.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/core.h>

#include "base/number_text.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/text/json_text.hpp"

namespace dezova {
namespace {

using base::json::Number;
using base::json::Value;

// The largest 32-bit unsigned value, which a double holds exactly.
constexpr double kU32Max = 4294967295.0;

std::string verification_text_of(const Value& object, std::string_view key) {
  return std::string(object.string_at(key).value_or(""));
}

double verification_number_of(const Value& object, std::string_view key) {
  return object.number_at(key).value_or(0.0);
}

// The limits come before the cast because converting a double that does not fit is undefined. The
// negated test sends NaN to 0 with the negatives; a fraction is cut off, so 12.9 counts as 12.
std::uint32_t count_of(const Value& object, std::string_view key) {
  const double v = verification_number_of(object, key);
  if (!(v > 0)) return 0;
  if (v >= kU32Max) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

bool flag_of(const Value& object, std::string_view key) {
  return object.boolean_at(key).value_or(false);
}

// Minutes toward zero, held to the signed 64-bit range.
std::int64_t whole_minutes(const Value& object, std::string_view key) {
  const Value* v = object.find(key);
  const Number* n = v ? v->as_number() : nullptr;
  if (!n) return 0;
  // Integers are taken as they are, without a detour through double, which cannot hold every whole
  // number above 2^53.
  switch (n->kind) {
    case Number::Kind::U64:
      // Unsigned values above the signed maximum are capped first; a plain cast would turn them
      // negative.
      return static_cast<std::int64_t>(
          std::min<std::uint64_t>(n->u, std::numeric_limits<std::int64_t>::max()));
    case Number::Kind::I64:
      return n->i;
    case Number::Kind::F64:
      break;
  }
  const double d = std::trunc(n->f);
  // As a double this literal rounds up to 2^63, the first value that does not fit, so the test has
  // to be >= for the cast below to stay defined. Ordinary values just lose their fraction: -12.7
  // gives -12.
  if (d >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}

// A lead time only when the service wrote a whole number that fits.
std::optional<std::int64_t> lead_of(const Value& object, std::string_view key) {
  return object.integer_at(key);
}

std::optional<base::UtcTime> time_of(const Value& object, std::string_view key) {
  const auto v = object.string_at(key);
  if (!v) return std::nullopt;
  // The service may write a blank between date and time, which RFC 3339 allows.
  std::string text(*v);
  // Index 10 is the place right after a ten-character date: "2024-05-20 18:04:00Z" gets its T
  // there before it is parsed.
  if (text.size() > 10 && text[10] == ' ') text[10] = 'T';
  auto t = base::parse_rfc3339_strict(text);
  if (!t) return std::nullopt;
  return *t;
}

// Null covers both a path that leads nowhere and a value that is no array; the callers then leave
// their list empty.
const Value::Array* verification_array_at(const Value& doc, std::string_view pointer) {
  const Value* v = json_at_pointer(doc, pointer);
  return v ? v->as_array() : nullptr;
}

std::optional<VerificationEvent> read_event(const Value& feature) {
  const Value* p = feature.object_at("properties");
  if (!p) return std::nullopt;
  const auto issue = time_of(*p, "issue");
  const auto expire = time_of(*p, "expire");
  // Both times are required: the record has no way to mark one as absent, and the events are later
  // sorted by issue.
  if (!issue || !expire) return std::nullopt;
  VerificationEvent e;
  e.wfo = verification_text_of(*p, "wfo");
  e.phenomena = verification_text_of(*p, "phenomena");
  e.eventid = count_of(*p, "eventid");
  e.issue = *issue;
  e.expire = *expire;
  e.verified = flag_of(*p, "verify");
  // Kept optional, unlike the numbers below that fall back to 0, so that no lead time differs from
  // a lead of zero minutes.
  e.lead_min = lead_of(*p, "lead0");
  e.area_km2 = verification_number_of(*p, "parea");
  e.lon = verification_number_of(*p, "lon0");
  e.lat = verification_number_of(*p, "lat0");
  if (const Value::Array* names = p->array_at("ar_ugcname"))
    for (const auto& n : *names)
      if (const auto name = n.string()) e.counties.emplace_back(*name);
  return e;
}

std::optional<VerificationStormReport> read_report(const Value& feature) {
  const Value* p = feature.object_at("properties");
  if (!p) return std::nullopt;
  const auto valid = time_of(*p, "valid");
  // The time is the sort key of the reports, so one without it cannot be placed.
  if (!valid) return std::nullopt;
  VerificationStormReport r;
  r.valid = *valid;
  r.kind = verification_text_of(*p, "typetext");
  r.city = verification_text_of(*p, "city");
  r.county = verification_text_of(*p, "county");
  // Stays empty when absent, so a measured 0 can be told from no measurement.
  r.magnitude = p->number_at("magnitude");
  r.warned = flag_of(*p, "warned");
  r.lead_min = lead_of(*p, "leadtime");
  r.lon = verification_number_of(*p, "lon0");
  r.lat = verification_number_of(*p, "lat0");
  return r;
}

// A text cell: a leading =, +, - or @ would make a spreadsheet evaluate it,
// so an apostrophe goes first; a comma, quote or line break quotes the cell.
std::string text_cell(std::string_view text) {
  // The apostrophe goes in before the test for quoting, so it ends up inside the quotes: =A1,"x"
  // becomes "'=A1,""x""". Numeric cells do not pass through here, which lets a negative longitude
  // keep its bare minus sign.
  std::string cell;
  if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@'))
    cell.push_back('\'');
  cell.append(text);
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string quoted = "\"";
  for (char c : cell) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

std::string optional_cell(const std::optional<std::int64_t>& v) {
  return v ? fmt::format("{}", *v) : std::string();
}

}  // namespace

std::string format_rfc3339_zero_offset(base::UtcTime t) {
  // Relies on the formatted text ending in a one-character Z: a time ending 18:04:00Z comes out
  // ending 18:04:00+00:00.
  std::string text = base::format_rfc3339_precise(t);
  text.pop_back();  // the 'Z'
  text += "+00:00";
  return text;
}

base::Result<VerificationStats> read_warning_verification(std::string_view body, std::string wfo,
                                                          base::UtcTime start, base::UtcTime end) {
  const auto doc = dezova::parse_json_value(body);
  if (!doc) return base::fail("not valid JSON: " + doc.error());
  const Value* stats = doc->find("stats");
  // The member must exist but need not be an object. With a value of another type the figures stay
  // at their defaults and the lists are still read.
  if (!stats) return base::fail("verification response has no stats block");
  VerificationStats out;
  // Office and span are those the caller asked for; the answer is not consulted for them.
  out.wfo = std::move(wfo);
  out.start = start;
  out.end = end;
  if (stats->is_object()) {
    // The brackets and units belong to the member names and have to match to the letter, or the
    // figure silently reads as 0.
    out.pod = verification_number_of(*stats, "POD[1]");
    out.far = verification_number_of(*stats, "FAR[1]");
    out.csi = verification_number_of(*stats, "CSI[1]");
    out.avg_lead_min = verification_number_of(*stats, "avg_leadtime[min]");
    out.max_lead_min = whole_minutes(*stats, "max_leadtime[min]");
    out.events_total = count_of(*stats, "events_total");
    out.events_verified = count_of(*stats, "events_verified");
    out.reports_total = count_of(*stats, "reports_total");
    out.warned_reports = count_of(*stats, "warned_reports");
    out.unwarned_reports = count_of(*stats, "unwarned_reports");
    out.avg_size_km2 = verification_number_of(*stats, "avg_size[sq km]");
  }
  if (const Value::Array* features = verification_array_at(*doc, "/events/features"))
    for (const auto& f : *features)
      if (auto e = read_event(f)) out.events.push_back(std::move(*e));
  // The sort is stable, so events issued at the same instant keep the service's order.
  std::stable_sort(out.events.begin(), out.events.end(),
                   [](const auto& a, const auto& b) { return a.issue < b.issue; });
  if (const Value::Array* features = verification_array_at(*doc, "/stormreports/features"))
    for (const auto& f : *features)
      if (auto r = read_report(f)) out.reports.push_back(std::move(*r));
  std::stable_sort(out.reports.begin(), out.reports.end(),
                   [](const auto& a, const auto& b) { return a.valid < b.valid; });
  return out;
}

base::Result<VerificationStats> fetch_warning_verification(const base::HttpClient& client,
                                                           std::string_view wfo, base::UtcTime start,
                                                           base::UtcTime end) {
  FeedRequest request;
  request.url = fmt::format("{}/api/1/cow.json", service::kIem);
  // The keys phenomena and lsrtype stand twice, once per value, so the query has to keep repeated
  // keys.
  request.query = {{"wfo", std::string(wfo)},
                   {"phenomena", "TO"},
                   {"phenomena", "SV"},
                   {"lsrtype", "TO"},
                   {"lsrtype", "SV"},
                   {"begints", format_rfc3339_zero_offset(start)},
                   {"endts", format_rfc3339_zero_offset(end)}};
  auto body = fetch_feed_text(client, request);
  if (!body) return base::fail(body.error());
  return read_warning_verification(*body, std::string(wfo), start, end);
}

// Writes three tables into one text, parted by blank lines: the summary, the events and the
// reports. Each has its own header line, present even when the list is empty. Names and values are
// matched by position alone, so a new column needs a change in the header, the format string and
// the arguments.
std::string write_verification_csv(const VerificationStats& s) {
  using base::fixed_number;
  std::string out =
      "wfo,start,end,pod,far,csi,avg_lead_min,max_lead_min,events_total,events_verified,reports_total,"
      "warned_reports,unwarned_reports,avg_size_km2\n";
  // The second line break makes the blank line before the events table.
  out += fmt::format("{},{},{},{},{},{},{},{},{},{},{},{},{},{}\n\n", text_cell(s.wfo),
                     format_rfc3339_zero_offset(s.start), format_rfc3339_zero_offset(s.end),
                     fixed_number(s.pod, 4), fixed_number(s.far, 4), fixed_number(s.csi, 4),
                     fixed_number(s.avg_lead_min, 1), s.max_lead_min, s.events_total, s.events_verified,
                     s.reports_total, s.warned_reports, s.unwarned_reports, fixed_number(s.avg_size_km2, 1));
  out += "wfo,phenomena,eventid,issue,expire,verified,lead_min,area_km2,lon,lat,counties\n";
  for (const auto& e : s.events) {
    std::string counties;
    for (const auto& c : e.counties) {
      // Names are joined with semicolons, so the list stays one cell and brings in no commas of
      // its own. text_cell runs on the joined text, which puts any apostrophe before the first
      // name.
      if (!counties.empty()) counties.push_back(';');
      counties += c;
    }
    out += fmt::format("{},{},{},{},{},{},{},{},{},{},{}\n", text_cell(e.wfo), text_cell(e.phenomena),
                       e.eventid, format_rfc3339_zero_offset(e.issue), format_rfc3339_zero_offset(e.expire),
                       e.verified ? 1 : 0, optional_cell(e.lead_min), fixed_number(e.area_km2, 1),
                       fixed_number(e.lon, 4), fixed_number(e.lat, 4), text_cell(counties));
  }
  out += "\nvalid,kind,city,county,magnitude,warned,lead_min,lon,lat\n";
  // An absent magnitude or lead time leaves its cell empty but keeps its comma, so later columns
  // stay in place.
  for (const auto& r : s.reports)
    out += fmt::format("{},{},{},{},{},{},{},{},{}\n", format_rfc3339_zero_offset(r.valid), text_cell(r.kind),
                       text_cell(r.city), text_cell(r.county),
                       r.magnitude ? base::plain_number(*r.magnitude) : "", r.warned ? 1 : 0,
                       optional_cell(r.lead_min), fixed_number(r.lon, 4), fixed_number(r.lat, 4));
  return out;
}

}  // namespace dezova
