/*
 * Reads SPC outlook and mesoscale discussion layers into map features. For an outlook, day and
 * category choose the request path, and the same pair travels in an OutlookLayer to the property
 * reader, which words and colours the polygons. Discussions take two passes: the layer is first
 * read into pending entries that pair a feature with an optional text link, then the linked pages
 * are fetched and put in front of the feature's detail. A failed layer request ends the fetch,
 * while a failed text page costs that text alone.
 */
#include "dezova/feeds/outlooks/spc.hpp"

#include <cmath>
#include <map>

#include <fmt/core.h>

#include "base/ascii.hpp"
#include "base/number_text.hpp"
#include "base/numeric.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/outlooks/feature_walk.hpp"

namespace dezova {

using outlooks::string_property;

// The return after the switch serves a value cast from outside the enumerators, which reads as
// categorical.
std::string_view outlook_path_code(OutlookCategory category) {
  switch (category) {
    case OutlookCategory::Categorical:
      return "cat";
    case OutlookCategory::Tornado:
      return "torn";
    case OutlookCategory::Wind:
      return "wind";
    case OutlookCategory::Hail:
      return "hail";
  }
  return "cat";
}

namespace {

std::string_view hazard_name(std::uint8_t kind) {
  switch (kind) {
    case 1:
      return "Tornado";
    case 2:
      return "Wind";
    case 3:
      return "Hail";
    default:
      return "";
  }
}

// -1 marks a character that is no hex digit; the caller must test for it before combining digits.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Rgba spc_with_alpha(Rgb c, std::uint8_t a) {
  return {c[0], c[1], c[2], a};
}

// The label read as a probability: percent, half away from zero, saturated.
std::int32_t label_percent(std::string_view label) {
  const auto v = base::parse_f32(label);
  // A label that is no number gives 0, and its area is still drawn as "0%"; "0.15" gives 15.
  if (!v) return 0;
  return base::sat_cast<std::int32_t>(std::round(*v * 100.0f));
}

}  // namespace

// From day 4 the category has no effect on the path: day 5 gives "day5prob" for all four, while
// day 2 with Tornado gives "day2otlk_torn".
std::string spc_outlook_path(std::uint8_t day, OutlookCategory category) {
  if (day <= 3)
    return fmt::format("/products/outlook/day{}otlk_{}.lyr.geojson", day, outlook_path_code(category));
  return fmt::format("/products/exper/day4-8/day{}prob.lyr.geojson", day);
}

std::optional<Rgb> parse_hex_colour(std::string_view text) {
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  // The length is settled before the loop indexes up to text[5]. "#FF8000" becomes {255, 128, 0},
  // the middle channel being 8 * 16 + 0.
  if (text.size() != 6) return std::nullopt;
  Rgb out{};
  for (std::size_t i = 0; i < 3; ++i) {
    const int hi = hex_digit(text[2 * i]), lo = hex_digit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return out;
}

Rgb spc_category_colour(std::string_view label) {
  const std::string up = base::ascii_uppercase(label);
  if (up == "TSTM") return {192, 224, 163};
  if (up == "MRGL") return {127, 197, 127};
  if (up == "SLGT") return {246, 246, 131};
  if (up == "ENH") return {230, 152, 90};
  if (up == "MDT") return {214, 107, 107};
  if (up == "HIGH") return {204, 102, 204};
  // Probability labels such as "0.15" also end here when their feature has no readable fill
  // colour.
  return {150, 150, 150};
}

// Title and detail are copied into each feature, not moved, because a geometry may hold several
// polygons; the rings belong to one polygon and can be moved.
void push_outlook_polygons(std::vector<GeoFeature>& out, const GeoJsonGeometry& geometry, Rgba fill,
                           Rgba stroke, std::string title, std::string detail) {
  for (auto& rings : geometry_to_polygon_rings(geometry)) {
    GeoFeature f;
    f.rings = std::move(rings);
    f.fill = fill;
    f.stroke = stroke;
    f.kind = FeatureKind::Outlook;
    f.title = title;
    f.detail = detail;
    out.push_back(std::move(f));
  }
}

// Appends to *layer.out, which must not be null. Kind 0 reads a category name, the other kinds a
// probability or the significant-area mark; a feature with no label is dropped in both cases.
void parse_spc_outlook_features(const OutlookLayer& layer, const GeoJsonGeometry& geometry,
                                const base::json::Value* properties) {
  const std::string fill_text = string_property(properties, "fill");
  const std::string valid = string_property(properties, "VALID");
  if (layer.kind == 0) {
    std::string label = string_property(properties, "LABEL2");
    if (label.empty()) label = string_property(properties, "LABEL");
    if (label.empty()) return;
    const Rgb colour = parse_hex_colour(fill_text).value_or(spc_category_colour(label));
    push_outlook_polygons(
        *layer.out, geometry, spc_with_alpha(colour, 70), spc_with_alpha(colour, 230),
        fmt::format("Day {}: {}", layer.day, label),
        fmt::format("SPC Day {} Convective Outlook\nCategory: {}\nValid: {}", layer.day, label, valid));
    return;
  }
  const std::string label = string_property(properties, "LABEL");
  if (label.empty()) return;
  const std::string_view hazard = hazard_name(layer.kind);
  // This test must precede label_percent, which would turn "SIGN" into 0%. The area is drawn in
  // fixed black and the feed's fill is ignored.
  if (label.size() == 4 && base::ascii_iequals(label, "sign")) {
    push_outlook_polygons(
        *layer.out, geometry, {0, 0, 0, 60}, {0, 0, 0, 200}, fmt::format("Day {} {}: SIG", layer.day, hazard),
        fmt::format("SPC Day {} {} Outlook\nSignificant (10%+)\nValid: {}", layer.day, hazard, valid));
    return;
  }
  const std::int32_t percent = label_percent(label);
  const Rgb colour = parse_hex_colour(fill_text).value_or(spc_category_colour(label));
  push_outlook_polygons(
      *layer.out, geometry, spc_with_alpha(colour, 70), spc_with_alpha(colour, 230),
      fmt::format("Day {} {}: {}%", layer.day, hazard, percent),
      fmt::format("SPC Day {} {} Probability\n{}%\nValid: {}", layer.day, hazard, percent, valid));
}

std::vector<GeoFeature> spc_outlook_features(const GeoJsonDocument& doc, std::uint8_t day,
                                             OutlookCategory category) {
  return outlooks::collect_features(
      doc, outlooks::BareGeometry::Skip, [&](auto& out, const auto& g, const auto* p) {
        // The enumerator's value becomes the layer kind, so renumbering OutlookCategory would
        // break hazard_name and the kind 0 test.
        parse_spc_outlook_features({static_cast<std::uint8_t>(category), day, &out}, g, p);
      });
}

base::Result<std::vector<GeoFeature>> fetch_spc_outlooks(const base::HttpClient& client, std::uint8_t day,
                                                         OutlookCategory category) {
  FeedRequest req;
  req.url = std::string(service::kSpc) + spc_outlook_path(day, category);
  auto doc = outlooks::fetch_geojson(client, req);
  if (!doc) return base::fail(doc.error());
  return spc_outlook_features(*doc, day, category);
}

std::optional<std::string> discussion_text_url(std::string_view popupinfo) {
  constexpr std::string_view ws = " \t\r\n\f\v";
  const auto first = popupinfo.find_first_not_of(ws);
  if (first == std::string_view::npos) return std::nullopt;
  popupinfo = popupinfo.substr(first, popupinfo.find_last_not_of(ws) - first + 1);
  std::string_view rest;
  if (popupinfo.starts_with("https://"))
    rest = popupinfo.substr(8);
  else if (popupinfo.starts_with("http://"))
    rest = popupinfo.substr(7);
  else
    return std::nullopt;
  if (rest.size() < 5 || !rest.ends_with(".html")) return std::nullopt;
  rest.remove_suffix(5);
  // Either scheme comes out as https; a page ending "md0123.html" leads to "md0123.txt".
  return fmt::format("https://{}.txt", rest);
}

// The polygons of one discussion share title, detail and link, so the same link can stand in
// several pending entries; the fetch's text cache keeps that from repeating a successful request.
void parse_mesoscale_discussions(std::vector<DiscussionFeature>& out, const GeoJsonGeometry& geometry,
                                 const base::json::Value* properties) {
  const std::string name = string_property(properties, "name");
  const std::string popupinfo = string_property(properties, "popupinfo");
  const std::string title = name.empty() ? "Mesoscale Discussion" : "Mesoscale Discussion " + name;
  const std::string detail = string_property(properties, "folderpath") + "\n\n" + popupinfo;
  const auto url = discussion_text_url(popupinfo);
  for (auto& rings : geometry_to_polygon_rings(geometry)) {
    DiscussionFeature d;
    d.feature.rings = std::move(rings);
    d.feature.fill = {255, 120, 0, 30};
    d.feature.stroke = {255, 140, 0, 235};
    d.feature.kind = FeatureKind::MesoDiscussion;
    d.feature.title = title;
    d.feature.detail = detail;
    d.text_url = url;
    out.push_back(std::move(d));
  }
}

std::string cut_discussion_text(std::string_view page) {
  constexpr std::string_view marker = "\nMesoscale Discussion";
  // The marker starts with a newline so that it matches at a line's start; at + 1 drops that
  // newline and keeps the heading. A page without a match is kept whole but for its trailing white
  // space.
  if (const auto at = page.find(marker); at != std::string_view::npos) page.remove_prefix(at + 1);
  const auto last = page.find_last_not_of(" \t\r\n\f\v");
  return std::string(last == std::string_view::npos ? std::string_view{} : page.substr(0, last + 1));
}

base::Result<std::vector<GeoFeature>> fetch_mesoscale_discussions(const base::HttpClient& client) {
  FeedRequest req;
  req.url =
      std::string(service::kNoaaMapServices) +
      "/vector/rest/services/outlooks/spc_mesoscale_discussion/MapServer/0/query?where=1%3D1&outFields=*&f="
      "geojson";
  auto doc = outlooks::fetch_geojson(client, req);
  if (!doc) return base::fail(doc.error());
  std::vector<DiscussionFeature> pending;
  outlooks::walk_features(*doc, outlooks::BareGeometry::Visit,
                          [&](const GeoJsonGeometry& g, const base::json::Value* p) {
                            parse_mesoscale_discussions(pending, g, p);
                          });

  // The text link comes from the document; only pages of the SPC site itself are fetched.
  const std::string own_site = std::string(service::kSpc) + "/";
  std::map<std::string, std::string> texts;
  std::vector<GeoFeature> out;
  out.reserve(pending.size());
  for (auto& d : pending) {
    if (d.text_url && d.text_url->starts_with(own_site)) {
      auto cached = texts.find(*d.text_url);
      if (cached == texts.end()) {
        FeedRequest text_req;
        text_req.url = *d.text_url;
        // A page that fails is not stored, so the feature keeps its map detail and a later polygon
        // with that link asks again.
        if (auto page = fetch_feed_text(client, text_req))
          cached = texts.emplace(*d.text_url, cut_discussion_text(*page)).first;
      }
      if (cached != texts.end()) d.feature.detail = cached->second + "\n\n" + d.feature.detail;
    }
    out.push_back(std::move(d.feature));
  }
  return out;
}

}  // namespace dezova
