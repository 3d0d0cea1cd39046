/*
 * Requests the warnings for a given time from the archive and builds features in the same shape as
 * live alerts, reusing their classification and colours. The phenomena code is first turned into
 * an event name, and that name then decides kind and colour. Missing properties become empty text,
 * so a geometry is kept even when nothing describes it. A failed request or unreadable document is
 * returned as an error.
 */
#include "dezova/feeds/alerts/archived_warnings.hpp"

#include <string>

#include "dezova/features/geojson.hpp"
#include "dezova/feeds/alerts/alert_properties.hpp"
#include "dezova/feeds/feed.hpp"

namespace dezova {
namespace {

using base::json::Value;

// A null object, a missing member and one that is not a string all read as empty text.
std::string archived_warnings_text_member(const Value* obj, std::string_view name) {
  const auto text = obj ? obj->string_at(name) : std::nullopt;
  return std::string(text.value_or(std::string_view()));
}

// The event number as the identifier shows it: a string unchanged, any other
// value as its compact JSON text.
std::string event_id_text(const Value* obj) {
  const Value* id = obj ? obj->find("eventid") : nullptr;
  if (!id) return {};
  if (const std::string* text = id->as_string()) return *text;
  return id->dump();
}

struct CodeName {
  std::string_view code;
  std::string_view name;
};

constexpr CodeName kPhenomena[] = {
    {"TO", "Tornado"},      {"SV", "Severe Thunderstorm"}, {"FF", "Flash Flood"}, {"MA", "Marine"},
    {"EW", "Extreme Wind"}, {"SQ", "Snow Squall"},         {"DS", "Dust Storm"},
};

}  // namespace

std::string_view archived_warning_name(std::string_view phenomena) {
  for (const auto& p : kPhenomena)
    if (p.code == phenomena) return p.name;
  // Reached by any code outside the table, the empty one included.
  return "Special Weather";
}

void build_archived_warning_features(std::vector<GeoFeature>& out, const GeoJsonGeometry& geometry,
                                     const Value* properties) {
  const std::string phenomena = archived_warnings_text_member(properties, "phenomena");
  const std::string event = std::string(archived_warning_name(phenomena)) + " Warning";
  // The added word "Warning" makes every archived kind a Warning. "Tornado Warning" also finds its
  // own colour, while "Marine Warning" takes the general warning colour.
  const EventStyle style = classify_event_name(event);
  const std::string wfo = archived_warnings_text_member(properties, "wfo");
  const std::string issue = archived_warnings_text_member(properties, "issue");
  const std::string expire = archived_warnings_text_member(properties, "expire");
  const std::string detail =
      event + "\n\nWFO: " + wfo + "\nIssued: " + issue + "\nExpires: " + expire + "\n\nIEM archive";

  AlertInfo a;
  // With wfo "OUN", phenomena "TO" and eventid 45 the id starts "OUN-TO-45-" and ends with the
  // issue text. Missing parts leave their dashes in place.
  a.id = wfo + "-" + phenomena + "-" + event_id_text(properties) + "-" + issue;
  a.event = event;
  a.headline = event;
  a.area = wfo;
  a.description = detail;
  if (auto t = base::parse_rfc3339_strict(expire)) a.expires = *t;
  a.source = "IEM archive";

  for (auto& polygon : geometry_to_polygon_rings(geometry)) {
    GeoFeature f;
    f.rings = std::move(polygon);
    f.fill = alert_fill(style.colour);
    f.stroke = alert_stroke(style.colour);
    f.kind = style.kind;
    f.title = event;
    f.detail = detail;
    // Copied, not moved, because each polygon of the geometry carries the same record and id.
    f.alert = a;
    out.push_back(std::move(f));
  }
}

base::Result<std::vector<GeoFeature>> fetch_archived_warnings(const base::HttpClient& client,
                                                              std::string_view time) {
  FeedRequest req;
  req.url = std::string(service::kIem) + "/geojson/sbw.py";
  req.query = {{"ts", std::string(time)}};
  auto text = fetch_feed_text(client, req);
  if (!text) return base::fail(text.error());
  auto doc = parse_geojson(*text);
  if (!doc) return base::fail("the answer is no GeoJSON document: " + doc.error());

  std::vector<GeoFeature> out;
  if (const auto* g = std::get_if<GeoJsonGeometry>(&*doc)) {
    // A bare geometry has no properties, so its features are titled "Special Weather Warning" with
    // the other fields blank.
    build_archived_warning_features(out, *g, nullptr);
  } else if (const auto* f = std::get_if<GeoJsonFeature>(&*doc)) {
    if (f->geometry) build_archived_warning_features(out, *f->geometry, &f->properties);
  } else {
    // Geometry and single feature are ruled out above, which leaves the collection; std::get would
    // throw for another alternative.
    for (const auto& feat : std::get<GeoJsonFeatureCollection>(*doc).features)
      if (feat.geometry) build_archived_warning_features(out, *feat.geometry, &feat.properties);
  }
  return out;
}

}  // namespace dezova
