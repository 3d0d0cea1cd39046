/*
 * Fetches surveyed damage points and tracks for an area and time window and turns them into
 * records. fetch_damage_assessments pages through both layers at once, one on its own thread, and
 * parses only after both have succeeded. The two queries share an abandon flag and the first
 * error, so one failure stops the other. Each GeoJSON feature then goes to the point or track
 * parser, and both read its properties through the same small rule functions, which decide what a
 * missing or odd value becomes.
 */
#include "dezova/feeds/reports/damage_surveys.hpp"

#include <fmt/chrono.h>
#include <fmt/core.h>

#include <chrono>
#include <future>
#include <mutex>

#include "base/number_text.hpp"
#include "base/numeric.hpp"
#include "dezova/features/geojson.hpp"
#include "dezova/feeds/outlooks/feature_walk.hpp"
#include "dezova/text/tokens.hpp"

namespace dezova {

namespace {

constexpr std::string_view kDamageViewerPath =
    "/arcgis/rest/services/nws_damageassessmenttoolkit/DamageViewer/FeatureServer";

using outlooks::property_member;

std::string text_rule(const base::json::Value* props, std::string_view key) {
  const auto* v = property_member(props, key);
  const auto s = v ? v->string() : std::nullopt;
  // The service writes absent texts as the word "null".
  if (!s || *s == "null") return {};
  return std::string(*s);
}

std::optional<std::string> optional_text_rule(const base::json::Value* props, std::string_view key) {
  auto s = text_rule(props, key);
  // "None" counts as absent only here; the fields read directly with text_rule, such as efscale,
  // keep it as text.
  if (s.empty() || s == "None") return std::nullopt;
  return s;
}

// A JSON number, or a string that holds one after trimming.
std::optional<double> damage_surveys_number_of(const base::json::Value* v) {
  if (!v) return std::nullopt;
  if (const auto n = v->number()) return n;
  // Lets a numeric field arrive as text: " 85 " reads as 85.
  if (const auto s = v->string()) return base::parse_f64(trim_whitespace(*s));
  return std::nullopt;
}

std::optional<std::int32_t> optional_whole_rule(const base::json::Value* props, std::string_view key) {
  const auto n = damage_surveys_number_of(property_member(props, key));
  if (!n) return std::nullopt;
  // A number beyond the 32-bit range stays at the nearest end instead of wrapping.
  return base::sat_cast<std::int32_t>(*n);
}

std::int32_t whole_rule(const base::json::Value* props, std::string_view key) {
  // Used for casualty counts, where a missing or unreadable value is taken as 0.
  return optional_whole_rule(props, key).value_or(0);
}

std::optional<double> optional_real_rule(const base::json::Value* props, std::string_view key) {
  return damage_surveys_number_of(property_member(props, key));
}

// Milliseconds since 1970 as a JSON integer, within the calendar's years.
std::optional<base::SysTime> time_rule(const base::json::Value* props, std::string_view key) {
  const auto* v = property_member(props, key);
  const auto whole = v ? v->integer() : std::nullopt;
  if (!whole) return std::nullopt;
  const std::int64_t ms = *whole;
  using namespace std::chrono;
  const auto lo = time_point_cast<milliseconds>(sys_days(year::min() / January / 1));
  // The upper bound is the midnight after the last day and is itself excluded, so every
  // millisecond of that day is accepted.
  const auto hi = time_point_cast<milliseconds>(sys_days(year::max() / December / 31) + days(1));
  const auto lo_ms = lo.time_since_epoch().count(), hi_ms = hi.time_since_epoch().count();
  if (ms < lo_ms || ms >= hi_ms) return std::nullopt;
  return base::SysTime(milliseconds(ms));
}

std::string window_time_text(base::SysTime t) {
  // Floored first because formatting a finer time with %S would add decimals to the seconds in the
  // query text.
  return fmt::format("{:%Y-%m-%d %H:%M:%S}", std::chrono::floor<std::chrono::seconds>(t));
}

}  // namespace

void parse_damage_point_properties(std::vector<DamagePoint>& out, const GeoJsonGeometry& geometry,
                                   const base::json::Value* p) {
  const auto at = outlooks::point_lon_lat(geometry);
  // A feature without a usable position adds nothing, whatever its properties say.
  if (!at) return;
  DamagePoint d;
  d.efscale = text_rule(p, "efscale");
  d.damage_txt = text_rule(p, "damage_txt");
  d.dod_txt = text_rule(p, "dod_txt");
  d.office = text_rule(p, "office");
  d.comments = optional_text_rule(p, "comments");
  d.image = optional_text_rule(p, "image");
  d.windspeed = optional_whole_rule(p, "windspeed");
  d.lon = at->first;
  d.lat = at->second;
  d.deaths = whole_rule(p, "deaths");
  d.injuries = whole_rule(p, "injuries");
  d.stormdate = time_rule(p, "stormdate");
  out.push_back(std::move(d));
}

void parse_damage_track(std::vector<DamageTrack>& out, const GeoJsonGeometry& geometry,
                        const base::json::Value* p) {
  // Holds pointers into geometry, so one loop serves both shapes without copying positions. Other
  // geometry types leave the list empty and give no track.
  std::vector<const std::vector<GeoPosition>*> lines;
  if (const auto* ls = std::get_if<GeoLineString>(&geometry.shape))
    lines.push_back(&ls->positions);
  else if (const auto* mls = std::get_if<GeoMultiLineString>(&geometry.shape))
    for (const auto& l : mls->lines) lines.push_back(&l);
  for (const auto* line : lines) {
    DamageTrack t;
    for (const auto& pos : *line)
      if (pos.size() >= 2) t.points.emplace_back(pos[0], pos[1]);
    // Counted after short positions are dropped: a line of three positions with two unusable ones
    // has one point left and gives no track.
    if (t.points.size() < 2) continue;
    // Properties belong to the feature, so each of its lines repeats them. A feature with three
    // usable lines and 2 fatalities gives three tracks of 2 each, which matters when adding up
    // tracks.
    t.efscale = text_rule(p, "efscale");
    t.wfo = text_rule(p, "wfo");
    t.comments = optional_text_rule(p, "comments");
    t.length = optional_real_rule(p, "length");
    t.width = optional_real_rule(p, "width");
    t.maxwind = optional_whole_rule(p, "maxwind");
    t.fatalities = whole_rule(p, "fatalities");
    t.injuries = whole_rule(p, "injuries");
    t.stormdate = time_rule(p, "stormdate");
    out.push_back(std::move(t));
  }
}

std::optional<std::uint8_t> parse_ef_rating(std::string_view text) {
  text = trim_whitespace(text);
  if (text.size() < 3 || !text.starts_with("EF")) return std::nullopt;
  std::size_t end = 2;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  // Only the digits right after "EF" count: "EF3+" gives 3, while "EF12" reads as 12 and is
  // refused by the range test. The prefix is case-sensitive.
  const auto n = base::parse_u8(text.substr(2, end - 2));
  if (!n || *n > 5) return std::nullopt;
  return *n;
}

FeedRequest damage_layer_page_request(const LonLatBox& box, base::SysTime start, base::SysTime end,
                                      DamageLayer layer, std::size_t page) {
  FeedRequest r;
  // The layer's enum value is part of the address, so Tracks queries ".../FeatureServer/1/query".
  // Changing the enum's numbers changes which layer is read.
  r.url = fmt::format("{}{}/{}/query", service::kDamageAssessment, kDamageViewerPath,
                      static_cast<unsigned>(layer));
  // Pages count from 0, so page 2 starts at offset 4000. Both spatial references are 4326, which
  // keeps the box and the returned positions in longitude and latitude degrees.
  r.query = {
      {"where", fmt::format("stormdate BETWEEN timestamp '{}' AND timestamp '{}'", window_time_text(start),
                            window_time_text(end))},
      {"geometry", arcgis_envelope_text(box)},
      {"geometryType", "esriGeometryEnvelope"},
      {"inSR", "4326"},
      {"outSR", "4326"},
      {"outFields", "*"},
      {"returnGeometry", "true"},
      {"resultOffset", std::to_string(page * kDamagePageSize)},
      {"resultRecordCount", std::to_string(kDamagePageSize)},
      {"f", "geojson"},
  };
  return r;
}

base::Result<std::vector<std::string>> fetch_damage_layer_pages(const base::HttpClient& client,
                                                                const LonLatBox& box, base::SysTime start,
                                                                base::SysTime end, DamageLayer layer,
                                                                const std::atomic<bool>* abandon) {
  // With ten pages of 2000 features, a layer is read up to 20000 features.
  return fetch_arcgis_pages(
      client, [&](std::size_t page) { return damage_layer_page_request(box, start, end, layer, page); },
      kDamageMaxPages, abandon);
}

base::Result<DamageAssessments> fetch_damage_assessments(const base::HttpClient& client, const LonLatBox& box,
                                                         base::SysTime start, base::SysTime end) {
  // These three are declared before the future because the other thread uses them by reference. A
  // future from std::async waits in its destructor, so they outlive the thread even if the track
  // query throws.
  std::atomic<bool> abandon{false};
  std::mutex mutex;
  std::optional<std::string> first_error;
  auto query = [&](DamageLayer layer) {
    auto pages = fetch_damage_layer_pages(client, box, start, end, layer, &abandon);
    if (!pages) {
      std::lock_guard lock(mutex);
      // Recorded before the flag is raised, so an error that the other layer reports because it
      // was abandoned cannot replace the real cause.
      if (!first_error) first_error = pages.error();
      abandon = true;
    }
    return pages;
  };
  auto points_query = std::async(std::launch::async, query, DamageLayer::Points);
  auto track_pages = query(DamageLayer::Tracks);
  // Must come before first_error is read: after get() the other thread has finished, so no lock is
  // needed. Without a recorded error, both page lists hold values and can be dereferenced.
  auto point_pages = points_query.get();
  if (first_error) return base::fail(*first_error);

  DamageAssessments out;
  for (const auto& page : *point_pages) {
    auto doc = outlooks::read_geojson_body(page);
    // One unreadable page discards the records already gathered, so callers do not get a partial
    // survey.
    if (!doc) return base::fail(doc.error());
    outlooks::walk_features(*doc, outlooks::BareGeometry::Visit,
                            [&](const GeoJsonGeometry& g, const base::json::Value* p) {
                              parse_damage_point_properties(out.points, g, p);
                            });
  }
  for (const auto& page : *track_pages) {
    auto doc = outlooks::read_geojson_body(page);
    if (!doc) return base::fail(doc.error());
    outlooks::walk_features(
        *doc, outlooks::BareGeometry::Visit,
        [&](const GeoJsonGeometry& g, const base::json::Value* p) { parse_damage_track(out.tracks, g, p); });
  }
  return out;
}

}  // namespace dezova
