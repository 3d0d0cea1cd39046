/*
 * Turns the restriction list and its detail documents into map features. The fetch walks the list
 * with a cursor, keeps the entries the caller does not know, and downloads one detail for each up
 * to the limit. A detail becomes a ring, either from the vertices of its merged area or from a
 * circle around a single vertex, and the ring gets colours and text from both the list entry and
 * the detail. Tags are found by searching text, so the helpers first cut out the stretch that
 * belongs to one vertex or area.
 */
#include "dezova/feeds/aviation/flight_restrictions.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "base/ascii.hpp"
#include "base/number_text.hpp"
#include "base/numeric.hpp"
#include "dezova/features/earth_distance.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/hazard_services.hpp"
#include "dezova/feeds/observations/station_json.hpp"
#include "dezova/text/tokens.hpp"

namespace dezova {

namespace {

std::string flight_restrictions_text_member(const base::json::Value& obj, std::string_view key) {
  return std::string(obj.string_at(key).value_or(std::string_view()));
}

Rgba tfr_colour(std::string_view type, std::uint8_t alpha) {
  struct Row {
    std::string_view type;
    Rgba rgb;
  };
  static constexpr Row kRows[] = {
      {"VIP", {230, 60, 60, 0}},
      {"SECURITY", {230, 60, 60, 0}},
      {"HAZARDS", {235, 120, 40, 0}},
      {"SPACE OPERATIONS", {200, 60, 200, 0}},
      {"AIR SHOWS/SPORTS", {240, 170, 60, 0}},
      {"UAS PUBLIC GATHERING", {240, 170, 60, 0}},
  };
  Rgba c{190, 130, 90, 0};
  for (const auto& r : kRows)
    if (r.type == type) c = r.rgb;
  // The rows carry an alpha of 0 as a placeholder; the caller's value goes in last, so one table
  // serves both the faint fill and the strong outline.
  c[3] = alpha;
  return c;
}

// (longitude, latitude) of a vertex that gives both coordinates.
std::optional<GeoPoint> vertex_point(std::string_view vertex) {
  const auto lat_text = xml_tag_text(vertex, "geoLat");
  const auto lon_text = xml_tag_text(vertex, "geoLong");
  if (!lat_text || !lon_text) return std::nullopt;
  const auto lat = parse_tfr_coordinate(*lat_text), lon = parse_tfr_coordinate(*lon_text);
  if (!lat || !lon) return std::nullopt;
  return GeoPoint{*lon, *lat};
}

Ring merged_area_ring(std::string_view area) {
  Ring ring;
  constexpr std::string_view kOpen = "<Avx>", kClose = "</Avx>";
  for (auto at = area.find(kOpen); at != std::string_view::npos;) {
    const auto body = at + kOpen.size();
    const auto next_open = area.find(kOpen, body);
    // A vertex ends at its closing tag, at the next opening tag or at the end of the text,
    // whichever comes first. A tag that is not found gives npos, which is larger than any size and
    // so loses the comparison. Stopping at the next opening tag keeps an unclosed vertex from
    // borrowing its neighbour's coordinates.
    const auto end = std::min({area.find(kClose, body), next_open, area.size()});
    if (auto p = vertex_point(area.substr(body, end - body))) ring.push_back(*p);
    at = next_open;
  }
  return ring;
}

Ring circle_area_ring(std::string_view text) {
  const auto at = text.find("<Avx>");
  if (at == std::string_view::npos) return {};
  auto vertex = text.substr(at + 5);
  // Centre and radius must both come from this first vertex; without a closing tag the rest of the
  // text is searched.
  vertex = vertex.substr(0, vertex.find("</Avx>"));
  const auto centre = vertex_point(vertex);
  const auto radius_text = xml_tag_text(vertex, "valRadiusArc");
  if (!centre || !radius_text) return {};
  const auto radius_nm = base::parse_f64(*radius_text);
  if (!radius_nm) return {};
  // The radius is read as nautical miles, so 5 becomes 9.26 km. Points are stored longitude first,
  // hence second before first here. Steps 0 to 60 give 61 points 6 degrees apart, the last
  // repeating the first bearing to close the ring.
  return tfr_circle_ring(*radius_nm * base::kKmPerNauticalMile, centre->second, centre->first, 0, 60);
}

std::string altitude_line(std::string_view detail) {
  const auto lo_text = xml_tag_text(detail, "valDistVerLower");
  const auto hi_text = xml_tag_text(detail, "valDistVerUpper");
  if (!lo_text || !hi_text) return {};
  const auto lo = base::parse_f64(*lo_text), hi = base::parse_f64(*hi_text);
  if (!lo || !hi) return {};
  // Limits of 0 and 3000 read "Surface to 3000 ft", while 500 and 3000 read "500 ft to 3000 ft".
  // With either limit missing or unreadable the whole line is left out.
  return fmt::format("\n{} to {} ft", *lo <= 0 ? std::string("Surface") : base::fixed_number(*lo, 0) + " ft",
                     base::fixed_number(*hi, 0));
}

std::string effective_line(std::string_view detail) {
  const auto from = xml_tag_text(detail, "dateEffective");
  const auto to = xml_tag_text(detail, "dateExpire");
  if (!from || !to) return {};
  return fmt::format("\nEffective {} to {}", *from, *to);
}

// Error pages (a proxy's or the service's own) come back as HTML, at times
// with status 200; such a page is not the restriction's detail.
bool is_html_page(std::string_view body) {
  body = trim_whitespace(body);
  // Only the start is compared, so attributes may follow; substr shortens itself on a brief body,
  // which then simply does not match.
  return base::ascii_iequals(body.substr(0, 14), "<!doctype html") ||
         base::ascii_iequals(body.substr(0, 5), "<html");
}

// The identifier comes from the list; anything but unreserved bytes is
// escaped so that it can only name a file, never change the address.
std::string escaped_segment(std::string_view s) {
  std::string out;
  for (const char ch : s) {
    // std::isalnum is undefined for negative values, which a plain char above 0x7F may have. The
    // unsigned value also yields exactly two hex digits, so a space becomes "%20".
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
      out.push_back(ch);
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

}  // namespace

std::optional<TfrListEntry> next_tfr_list_entry(TfrListCursor& cursor) {
  const auto* list = cursor.array ? cursor.array->as_array() : nullptr;
  if (!list) return std::nullopt;
  while (cursor.next < list->size()) {
    // The cursor moves on before the element is checked, so one that is passed over is not met
    // again by the next call.
    const auto& el = (*list)[cursor.next++];
    const auto id = el.string_at("notam_id");
    if (!id || id->empty()) continue;
    return TfrListEntry{std::string(*id), flight_restrictions_text_member(el, "type"),
                        flight_restrictions_text_member(el, "description"),
                        flight_restrictions_text_member(el, "state")};
  }
  return std::nullopt;
}

std::optional<std::string_view> xml_tag_text(std::string_view text, std::string_view name) {
  // The opening tag must match exactly, so one with attributes is not found. The result is a view
  // into `text` and must not outlive it.
  const std::string open = fmt::format("<{}>", name), close = fmt::format("</{}>", name);
  const auto at = text.find(open);
  if (at == std::string_view::npos) return std::nullopt;
  const auto body = at + open.size();
  const auto end = text.find(close, body);
  if (end == std::string_view::npos) return std::nullopt;
  return trim_whitespace(text.substr(body, end - body));
}

std::optional<double> parse_tfr_coordinate(std::string_view text) {
  text = trim_whitespace(text);
  if (text.empty()) return std::nullopt;
  const auto hemisphere = static_cast<unsigned char>(text.back());
  if (hemisphere >= 0x80) return std::nullopt;
  const auto value = base::parse_f64(text.substr(0, text.size() - 1));
  if (!value) return std::nullopt;
  // The letter is required and must be a capital: "38.5" has its last digit taken for the
  // hemisphere and ends with no value.
  switch (hemisphere) {
    case 'N':
    case 'E':
      return *value;
    case 'S':
    case 'W':
      return -*value;
    default:
      return std::nullopt;
  }
}

Ring tfr_circle_ring(double radius_km, double lat, double lon, int first_step, int last_step) {
  // The radius as an angle at the earth's centre: 9.26 km gives about 0.00145 radians. The loop
  // then solves for the point at that angle along each bearing, counted clockwise from north.
  const double delta = radius_km / (kEarthDiameterKm / 2);
  const double phi1 = lat / base::kDegPerRad, lambda1 = lon / base::kDegPerRad;
  Ring ring;
  for (int k = first_step; k <= last_step; ++k) {
    const double theta = k * 6.0 / base::kDegPerRad;
    const double phi2 =
        std::asin(std::sin(phi1) * std::cos(delta) + std::cos(phi1) * std::sin(delta) * std::cos(theta));
    const double lambda2 = lambda1 + std::atan2(std::sin(theta) * std::sin(delta) * std::cos(phi1),
                                                std::cos(delta) - std::sin(phi1) * std::sin(phi2));
    ring.emplace_back(lambda2 * base::kDegPerRad, phi2 * base::kDegPerRad);
  }
  return ring;
}

TfrArea tfr_area_from_detail(const TfrListEntry& entry, std::string_view detail) {
  TfrArea area{entry.notam_id, {}};
  area.feature.kind = FeatureKind::Tfr;
  Ring ring;
  // The mere presence of a merged area decides the shape: if its vertices turn out unusable, the
  // circle is not tried. Without a closing tag the area runs to the end of the document.
  if (const auto at = detail.find("<abdMergedArea>"); at != std::string_view::npos) {
    const auto end = detail.find("</abdMergedArea>", at);
    ring = merged_area_ring(detail.substr(at, end == std::string_view::npos ? end : end - at));
  } else {
    ring = circle_area_ring(detail);
  }
  // Fewer than three points enclose nothing. The area returned still carries its identifier, so
  // the caller can tell which restriction it belongs to.
  if (ring.size() < 3) return area;
  auto& f = area.feature;
  f.rings = {std::move(ring)};
  f.fill = tfr_colour(entry.type, 40);
  f.stroke = tfr_colour(entry.type, 230);
  f.title = fmt::format("TFR {} \u2014 {}", entry.notam_id, entry.type);
  f.detail = fmt::format("{}{}{}\n\nNOTAM {}", entry.description, altitude_line(detail),
                         effective_line(detail), entry.notam_id);
  return area;
}

std::string tfr_detail_path(std::string_view notam_id) {
  std::string name(notam_id);
  // Slashes are replaced before escaping, which would otherwise turn them into "%2F": "5/1234"
  // gives "/download/detail_5_1234.xml".
  std::replace(name.begin(), name.end(), '/', '_');
  return "/download/detail_" + escaped_segment(name) + ".xml";
}

base::Result<TfrFetch> fetch_temporary_flight_restrictions(const base::HttpClient& client,
                                                           const std::vector<std::string>& known,
                                                           std::size_t limit) {
  FeedRequest list_request;
  list_request.url = std::string(service::kFaaTfr) + "/tfrapi/exportTfrList";
  auto list_text = fetch_feed_text(client, list_request);
  if (!list_text) return base::fail(list_text.error());
  const auto list = station_json::parse_reply(*list_text);
  if (!list) return base::fail(list.error());
  if (!list->is_array()) return base::fail("TFR list is not an array");

  std::vector<TfrListEntry> fresh;
  // The cursor points into `list`, which has to stay alive during the walk; the entries own copies
  // of their texts.
  TfrListCursor cursor{&*list, 0};
  while (auto entry = next_tfr_list_entry(cursor))
    if (std::find(known.begin(), known.end(), entry->notam_id) == known.end())
      fresh.push_back(std::move(*entry));

  TfrFetch out;
  // The comparison guards an unsigned subtraction: 12 new entries with a limit of 5 leave 7, while
  // 3 leave 0 instead of wrapping to a huge number.
  out.left = fresh.size() > limit ? fresh.size() - limit : 0;
  fresh.resize(std::min(fresh.size(), limit));
  for (const auto& entry : fresh) {
    FeedRequest detail_request;
    detail_request.url = std::string(service::kFaaTfr) + tfr_detail_path(entry.notam_id);
    // A restriction whose detail did not arrive gives no area at all: the
    // caller keeps the areas it got as known, and an empty area stored for a
    // failed download would never be asked for again.
    const auto detail = fetch_feed_text(client, detail_request);
    if (!detail || is_html_page(*detail)) continue;
    out.areas.push_back(tfr_area_from_detail(entry, *detail));
  }
  return out;
}

}  // namespace dezova
