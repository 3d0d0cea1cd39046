// Pilot reports: position, time, altitude, aircraft and a one-line summary of
// the turbulence and icing they report.

#include <limits>

#include <fmt/core.h>

#include "base/ascii.hpp"
#include "dezova/feeds/aviation/aviation.hpp"
#include "dezova/feeds/observations/station_json.hpp"
#include "dezova/feeds/reply_checks.hpp"

namespace dezova {
namespace {

using base::json::Value;
using station_json::member;

// The second field is consulted whenever the first yields no intensity, which includes a negative
// report: "NEG" followed by "MOD" gives "Moderate".
std::optional<std::string_view> pireps_intensity_of(const Value& e, std::string_view first,
                                                    std::string_view second) {
  if (auto level = parse_pirep_intensity(e.string_at(first).value_or(""))) return level;
  return parse_pirep_intensity(e.string_at(second).value_or(""));
}

// Gives, for example, "Light turbulence, Severe icing"; the text is empty when neither was
// reported.
std::string summary_of(std::optional<std::string_view> turbulence, std::optional<std::string_view> icing) {
  if (turbulence && icing) return fmt::format("{} turbulence, {} icing", *turbulence, *icing);
  if (turbulence) return fmt::format("{} turbulence", *turbulence);
  if (icing) return fmt::format("{} icing", *icing);
  return {};
}

// Seconds that std::chrono's calendar can hold as nanoseconds since 1970.
std::optional<base::UtcTime> time_of_seconds(std::int64_t seconds) {
  // Comes to 9223372036 seconds. The check precedes the conversion because multiplying a larger
  // count up to nanoseconds would overflow.
  constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 1'000'000'000;
  if (seconds > kLimit || seconds < -kLimit) return std::nullopt;
  return base::UtcTime(std::chrono::seconds(seconds));
}

}  // namespace

// Maps a free-form intensity code to a display word. Empty text and text beginning with "NEG" mean
// nothing to report, and a code that matches none of the words still counts as "Reported".
std::optional<std::string_view> parse_pirep_intensity(std::string_view word) {
  if (word.empty()) return std::nullopt;
  // The uppercase copy is local, but the returned views point to string literals and so stay valid
  // after the call.
  const std::string upper = base::ascii_uppercase(word);
  if (upper.starts_with("NEG")) return std::nullopt;
  const auto has = [&](std::string_view code) { return upper.find(code) != std::string::npos; };
  // Tested from strongest to weakest, so a range reports its upper end: "LGT-MOD" gives "Moderate"
  // and "MOD-SEV" gives "Severe".
  if (has("EXTRM") || has("EXTREME")) return "Extreme";
  if (has("SEV")) return "Severe";
  if (has("MOD")) return "Moderate";
  if (has("LGT") || has("LIGHT")) return "Light";
  return "Reported";
}

// `now` stands in for the time of a report whose obsTime is missing or out of range. Unreadable
// JSON and a root that is not an array are errors; entries without a position are just skipped.
base::Result<std::vector<PirepReport>> read_pirep_reports(std::string_view text, base::UtcTime now) {
  const auto root = station_json::parse_reply(text);
  if (!root) return base::fail(root.error());
  const auto* reports = root->as_array();
  if (!reports) return base::fail("not an array");
  std::vector<PirepReport> out;
  for (const Value& e : *reports) {
    if (const auto* o = e.as_object(); !o || o->empty()) continue;
    const auto lat = e.number_at("lat");
    const auto lon = e.number_at("lon");
    if (!lat || !lon) continue;
    PirepReport p;
    p.summary =
        summary_of(pireps_intensity_of(e, "tbInt1", "tbInt2"), pireps_intensity_of(e, "icgInt1", "icgInt2"));
    const auto seconds = e.integer_at("obsTime");
    const auto when = seconds ? time_of_seconds(*seconds) : std::nullopt;
    p.time = when.value_or(now);
    // Flight levels count hundreds of feet, so 350 becomes 35000. The two bounds keep the
    // multiplication from overflowing; a level outside them is treated like a missing one and
    // altitude_ft is not assigned.
    if (const auto level = e.integer_at("fltLvl");
        level && *level <= std::numeric_limits<std::int64_t>::max() / 100 &&
        *level >= std::numeric_limits<std::int64_t>::min() / 100)
      p.altitude_ft = *level * 100;
    p.aircraft = e.string_at("acType").value_or("");
    // The whole text must match, in upper or lower case; a missing type reads as not urgent.
    p.urgent = base::ascii_iequals(e.string_at("pirepType").value_or(""), "urgent pirep");
    p.raw_text = e.string_at("rawOb").value_or("");
    p.lat = *lat;
    p.lon = *lon;
    out.push_back(std::move(p));
    // Checked after the push, so the limit counts accepted reports and skipped entries do not use
    // it up.
    if (out.size() == kMaxPirepReports) break;
  }
  return out;
}

base::Result<std::vector<PirepReport>> fetch_pirep_reports(const base::HttpClient& client,
                                                           const LatLonBox& box, base::UtcTime now) {
  auto body = fetch_aviation_data(client, "/api/data/pirep",
                                  {{"bbox", aviation_bbox_text(box)}, {"format", "json"}, {"age", "2"}});
  if (!body) return base::fail(body.error());
  return read_pirep_reports(*body, now);
}

}  // namespace dezova
