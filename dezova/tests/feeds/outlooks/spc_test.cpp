/*
 * Feeds hand-built properties and geometries to the SPC outlook and mesoscale discussion readers,
 * then drives the fetchers against a fixture server. The reader tests pin how labels, colours and
 * validity times become titles, details and tints; the fetch tests pin the request paths, the
 * order of results and the error texts. Small helpers wrap the readers, which append to a vector
 * the caller owns, so that an expectation can index the result directly. Within a fetch test the
 * routes and the client share one server, and its request log accumulates until it is cleared, so
 * the order of calls matters wherever requests are inspected by position.
 */
#include "dezova/feeds/outlooks/spc.hpp"

#include <gtest/gtest.h>

#include <climits>

#include "dezova/tests/feeds/outlooks/outlook_server.hpp"

namespace {

using dezova::GeoFeature;
using dezova::OutlookCategory;
using outlook_test::outlook_answer;
using outlook_test::outlook_doc;

// One ring of four points, longitude first, with the last point repeating the first to close it.
// As the default geometry of the helpers below it yields exactly one feature, so a test that
// varies the properties can expect a size of 1.
dezova::GeoJsonGeometry spc_square() {
  return dezova::GeoJsonGeometry{dezova::GeoPolygon{{{{-98, 35}, {-97, 35}, {-97, 36}, {-98, 35}}}}, {}};
}

// Each polygon gets an outer ring and a second, smaller ring inside it, so a test can tell whether
// inner rings survive. The start longitudes differ (-100, -90, -80), which makes the order of the
// resulting features visible.
dezova::GeoJsonGeometry three_polygons() {
  dezova::GeoMultiPolygon mp;
  for (double x : {-100.0, -90.0, -80.0})
    mp.polygons.push_back(
        {{{x, 30}, {x + 1, 30}, {x + 1, 31}, {x, 30}}, {{x + 0.2, 30.2}, {x + 0.3, 30.2}, {x + 0.2, 30.2}}});
  return dezova::GeoJsonGeometry{mp, {}};
}

using base::json::Value;

// The kind number picks the layer, as the titles expected below show: 0 is categorical, 1 tornado,
// 2 wind and 3 hail. The pointer form exists so that a feature without properties can be passed as
// null.
std::vector<GeoFeature> outlook(std::uint8_t kind, std::uint8_t day, const Value* props,
                                const dezova::GeoJsonGeometry& g = spc_square()) {
  std::vector<GeoFeature> out;
  dezova::parse_spc_outlook_features({kind, day, &out}, g, props);
  return out;
}
// The local value has to live until the parse call returns, since the reader receives its address.
// The features are inspected after it is gone, so their texts must not point into it.
std::vector<GeoFeature> outlook(std::uint8_t kind, std::uint8_t day, const Value::Object& props,
                                const dezova::GeoJsonGeometry& g = spc_square()) {
  const Value v(props);
  return outlook(kind, day, &v, g);
}

TEST(SpcOutlookReader, CategoricalTitleDetailAndColours) {
  // LABEL2 supplies the text when both labels are present. The fill differs from the table colour
  // for SLGT in its blue part, 0x7F = 127 against 131, so the expected 127 proves that the
  // property was used.
  auto f = outlook(0, 1, {{"LABEL", "SLGT"}, {"LABEL2", "Slight Risk"}, {"fill", "#F6F67F"}, {"VALID", "V"}});
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].title, "Day 1: Slight Risk");
  EXPECT_EQ(f[0].detail, "SPC Day 1 Convective Outlook\nCategory: Slight Risk\nValid: V");
  EXPECT_EQ(f[0].fill, (dezova::Rgba{246, 246, 127, 70}));
  // The stroke reuses the fill's red, green and blue; just the alpha differs, 70 for the area and
  // 230 for the outline.
  EXPECT_EQ(f[0].stroke, (dezova::Rgba{246, 246, 127, 230}));
  EXPECT_EQ(f[0].kind, dezova::FeatureKind::Outlook);
  EXPECT_FALSE(f[0].alert);
  EXPECT_EQ(f[0].rings, (dezova::Polygon{{{-98, 35}, {-97, 35}, {-97, 36}, {-98, 35}}}));

  // Without a fill the short label picks the table colour; the long label falls to grey.
  EXPECT_EQ(outlook(0, 1, {{"LABEL", "slgt"}})[0].fill, (dezova::Rgba{246, 246, 131, 70}));
  // Five hex digits are no colour, so the reader goes on to the table as if there were no fill,
  // instead of dropping the feature.
  EXPECT_EQ(outlook(0, 1, {{"LABEL", "MRGL"}, {"fill", "#12345"}})[0].fill,
            (dezova::Rgba{127, 197, 127, 70}));
  EXPECT_EQ(outlook(0, 1, {{"LABEL", "SLGT"}, {"LABEL2", "Slight Risk"}})[0].fill,
            (dezova::Rgba{150, 150, 150, 70}));
  // EXTREME is not in the category table, so it takes the same grey as a long label; an unknown
  // category still gives a feature.
  EXPECT_EQ(outlook(0, 1, {{"LABEL", "EXTREME"}})[0].fill, (dezova::Rgba{150, 150, 150, 70}));
  // LABEL2 of another type or empty gives way to LABEL; neither gives nothing.
  EXPECT_EQ(outlook(0, 3, {{"LABEL", "TSTM"}, {"LABEL2", Value::u64(7)}})[0].title, "Day 3: TSTM");
  EXPECT_EQ(outlook(0, 3, {{"LABEL", "TSTM"}, {"LABEL2", ""}})[0].title, "Day 3: TSTM");
  EXPECT_TRUE(outlook(0, 1, {{"LABEL", ""}, {"LABEL2", nullptr}}).empty());
  EXPECT_TRUE(outlook(0, 1, nullptr).empty());
  // One feature per polygon, texts repeated; other geometries give none.
  auto many = outlook(0, 2, {{"LABEL", "ENH"}}, three_polygons());
  ASSERT_EQ(many.size(), 3u);
  for (const auto& m : many) EXPECT_EQ(m.title, "Day 2: ENH");
  // Both rings of the third polygon are kept, the outer one first.
  EXPECT_EQ(many[2].rings.size(), 2u);
  EXPECT_EQ(many[2].rings[0][0], (dezova::GeoPoint{-80, 30}));
  EXPECT_TRUE(outlook(0, 1, {{"LABEL", "ENH"}}, dezova::GeoJsonGeometry{dezova::GeoPointGeom{{-97, 35}}, {}})
                  .empty());
}

TEST(SpcOutlookReader, ProbabilitiesAndSignificantAreas) {
  // A hazard label is a fraction shown as a percentage: 0.15 becomes 15%. VALID is passed through
  // as text, without being read as a time, and a missing fill gives grey because a number has no
  // category colour.
  auto hail = outlook(3, 2, {{"LABEL", "0.15"}, {"VALID", "202612161200"}});
  ASSERT_EQ(hail.size(), 1u);
  EXPECT_EQ(hail[0].title, "Day 2 Hail: 15%");
  EXPECT_EQ(hail[0].detail, "SPC Day 2 Hail Probability\n15%\nValid: 202612161200");
  EXPECT_EQ(hail[0].fill, (dezova::Rgba{150, 150, 150, 70}));

  // The marker for a significant area is recognised in any mix of case.
  for (const char* sign : {"SIGN", "sign", "SiGn"}) {
    // The grey fill is supplied on purpose: a significant area has its own black tint, and the
    // expectations below fail if the property wins.
    auto sig = outlook(3, 2, {{"LABEL", sign}, {"fill", "#888888"}, {"VALID", "V"}});
    ASSERT_EQ(sig.size(), 1u);
    EXPECT_EQ(sig[0].title, "Day 2 Hail: SIG");
    EXPECT_EQ(sig[0].detail, "SPC Day 2 Hail Outlook\nSignificant (10%+)\nValid: V");
    EXPECT_EQ(sig[0].fill, (dezova::Rgba{0, 0, 0, 60}));
    EXPECT_EQ(sig[0].stroke, (dezova::Rgba{0, 0, 0, 200}));
  }
  // The number is multiplied by 100 and rounded. In double arithmetic 0.29 * 100 lies just below
  // 29, so cutting off the fraction would show 28%. Text that is no number reads as 0%, and values
  // beyond the range of a 32-bit integer stop at its ends instead of wrapping.
  const std::pair<const char*, const char*> cases[] = {
      {"0.05", "Day 1 Tornado: 5%"},          {"0.30", "Day 1 Tornado: 30%"},
      {"0.29", "Day 1 Tornado: 29%"},         {"0.125", "Day 1 Tornado: 13%"},  // half away from zero
      {"-0.125", "Day 1 Tornado: -13%"},      {" 0.05", "Day 1 Tornado: 0%"},   // the text is not trimmed
      {"SIGNIFICANT", "Day 1 Tornado: 0%"},   {"nan", "Day 1 Tornado: 0%"},
      {"1e30", "Day 1 Tornado: 2147483647%"}, {"-1e30", "Day 1 Tornado: -2147483648%"},
  };
  for (auto [label, title] : cases) {
    auto f = outlook(1, 1, {{"LABEL", label}});
    ASSERT_EQ(f.size(), 1u) << label;
    EXPECT_EQ(f[0].title, title) << label;
  }
  // A fill without the leading # is accepted too, which the red stroke on the next line confirms.
  EXPECT_EQ(outlook(2, 1, {{"LABEL", "0.45"}, {"fill", "FF0000"}})[0].title, "Day 1 Wind: 45%");
  EXPECT_EQ(outlook(2, 1, {{"LABEL", "0.45"}, {"fill", "FF0000"}})[0].stroke, (dezova::Rgba{255, 0, 0, 230}));
  // A hazard layer reads LABEL only.
  EXPECT_TRUE(outlook(1, 1, {{"LABEL2", "5% Tornado Risk"}}).empty());
}

TEST(SpcOutlookReader, HexColoursAndRequestPaths) {
  // More than one leading # is dropped, and the digits may mix cases: f6 is 246 and 7f is 127.
  EXPECT_EQ(dezova::parse_hex_colour("##f6F67f"), (dezova::Rgb{246, 246, 127}));
  EXPECT_EQ(dezova::parse_hex_colour("C1E9C1"), (dezova::Rgb{193, 233, 193}));
  // Exactly six hex digits must remain once the # is gone. Five or seven digits, a letter beyond
  // F, nothing at all and a trailing blank are each refused rather than repaired.
  for (const char* bad : {"#F6F67", "F6F67F0", "#GG0000", "", "#", "#F6F67F "})
    EXPECT_FALSE(dezova::parse_hex_colour(bad)) << bad;
  // The table ignores case but does not trim: "mdt" is found, while "TSTM " with its blank falls
  // to the grey default.
  EXPECT_EQ(dezova::spc_category_colour("mdt"), (dezova::Rgb{214, 107, 107}));
  EXPECT_EQ(dezova::spc_category_colour("High"), (dezova::Rgb{204, 102, 204}));
  EXPECT_EQ(dezova::spc_category_colour("TSTM "), (dezova::Rgb{150, 150, 150}));

  EXPECT_EQ(dezova::spc_outlook_path(2, OutlookCategory::Categorical),
            "/products/outlook/day2otlk_cat.lyr.geojson");
  EXPECT_EQ(dezova::spc_outlook_path(1, OutlookCategory::Tornado),
            "/products/outlook/day1otlk_torn.lyr.geojson");
  EXPECT_EQ(dezova::spc_outlook_path(3, OutlookCategory::Wind),
            "/products/outlook/day3otlk_wind.lyr.geojson");
  // In the later-day paths the category drops out: hail on day 5 and categorical on day 8 both
  // name a probability file that differs by the day number alone.
  EXPECT_EQ(dezova::spc_outlook_path(5, OutlookCategory::Hail),
            "/products/exper/day4-8/day5prob.lyr.geojson");
  EXPECT_EQ(dezova::spc_outlook_path(8, OutlookCategory::Categorical),
            "/products/exper/day4-8/day8prob.lyr.geojson");
}

TEST(SpcOutlookFetch, ReadsTheDaysFileInDocumentOrder) {
  test_support::FixtureServer server;
  server.file("/products/outlook/day1otlk_cat.lyr.geojson", outlook_doc("day1otlk_cat.lyr.geojson"));
  server.file("/products/outlook/day1otlk_torn.lyr.geojson", outlook_doc("day1otlk_torn.lyr.geojson"));
  // The day 5 path is served from the fixture named for day 4. The "Day 5" expected further down
  // therefore has to come from the day argument and not from the document's name.
  server.file("/products/exper/day4-8/day5prob.lyr.geojson", outlook_doc("day4prob.lyr.geojson"));
  server.file("/products/outlook/day2otlk_cat.lyr.geojson", outlook_doc("empty.geojson"));
  // A bare geometry is valid GeoJSON but carries no properties, hence no label to show.
  server.file("/products/outlook/day3otlk_cat.lyr.geojson",
              R"({"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]})");
  auto client = outlook_test::outlook_client(server);

  auto cat = dezova::fetch_spc_outlooks(client, 1, OutlookCategory::Categorical);
  ASSERT_TRUE(cat) << cat.error();
  std::vector<std::string> titles;
  for (const auto& f : *cat) titles.push_back(f.title);
  // Comparing the whole list checks count, order and repeated titles at once.
  EXPECT_EQ(titles,
            (std::vector<std::string>{"Day 1: General Thunderstorms Risk", "Day 1: Marginal Risk",
                                      "Day 1: Marginal Risk", "Day 1: Slight Risk", "Day 1: Enhanced Risk"}));
  EXPECT_EQ((*cat)[0].fill, (dezova::Rgba{193, 233, 193, 70}));
  EXPECT_EQ((*cat)[0].detail,
            "SPC Day 1 Convective Outlook\nCategory: General Thunderstorms Risk\nValid: 202612151200");
  EXPECT_EQ((*cat)[2].rings[0][0], (dezova::GeoPoint{-90.3, 33.1}));
  // The copy is taken from the first logged request; at() throws if none arrived, so an empty log
  // fails the test instead of reading past the end.
  auto req = server.requests().at(0);
  EXPECT_EQ(req.target, "/products/outlook/day1otlk_cat.lyr.geojson");
  EXPECT_EQ(req.header("user-agent"), std::string(dezova::kWeatherUserAgent));
  EXPECT_FALSE(req.header("accept-language"));

  auto torn = dezova::fetch_spc_outlooks(client, 1, OutlookCategory::Tornado);
  ASSERT_TRUE(torn) << torn.error();
  ASSERT_EQ(torn->size(), 3u);
  EXPECT_EQ((*torn)[1].title, "Day 1 Tornado: 5%");
  // The reader test shows grey for a hazard without a fill, so this brown, 139, 71, 38 in decimal,
  // must come from the document.
  EXPECT_EQ((*torn)[1].fill, (dezova::Rgba{0x8B, 0x47, 0x26, 70}));
  EXPECT_EQ((*torn)[2].title, "Day 1 Tornado: SIG");

  // Day 5 reads the day's probability file whatever the category; the category still names the reading.
  server.clear_requests();
  auto d5 = dezova::fetch_spc_outlooks(client, 5, OutlookCategory::Hail);
  ASSERT_TRUE(d5) << d5.error();
  ASSERT_EQ(d5->size(), 1u);
  EXPECT_EQ((*d5)[0].title, "Day 5 Hail: 15%");
  // The same file gives a different title here because the categorical reading prefers LABEL2,
  // while the hail reading turns LABEL into a percentage.
  auto d5cat = dezova::fetch_spc_outlooks(client, 5, OutlookCategory::Categorical);
  ASSERT_TRUE(d5cat) << d5cat.error();
  EXPECT_EQ((*d5cat)[0].title, "Day 5: 15% Any Severe Risk");
  // Positions 0 and 1 are the two day 5 requests because the log was cleared just before them.
  EXPECT_EQ(server.requests().at(0).target, server.requests().at(1).target);

  // A document with no features is a success with an empty list. Callers can thus tell a quiet day
  // from a failed fetch.
  auto d2 = dezova::fetch_spc_outlooks(client, 2, OutlookCategory::Categorical);
  ASSERT_TRUE(d2) << d2.error();
  EXPECT_TRUE(d2->empty());
  // The polygon is read without error and then gives nothing, since a categorical feature needs a
  // label.
  auto bare = dezova::fetch_spc_outlooks(client, 3, OutlookCategory::Categorical);
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_TRUE(bare->empty());
}

TEST(SpcOutlookFetch, MissingFilesAndErrorPagesAreErrors) {
  test_support::FixtureServer server;
  server.route("GET", "/products/outlook/day1otlk_cat.lyr.geojson",
               outlook_answer(404, "<html>Not Found</html>"));
  server.route("GET", "/products/outlook/day2otlk_cat.lyr.geojson", outlook_answer(403, "Forbidden"));
  // This reply has status 200, so the failure can come to light only when the body is parsed.
  server.route("GET", "/products/outlook/day3otlk_cat.lyr.geojson",
               outlook_answer(200, outlook_doc("html_error.html")));
  auto client = outlook_test::outlook_client(server);
  auto missing = dezova::fetch_spc_outlooks(client, 1, OutlookCategory::Categorical);
  ASSERT_FALSE(missing);
  // The message names the public address although the fixture server answered, so a logged error
  // reads the same as it would in use.
  EXPECT_EQ(missing.error(),
            "HTTP status client error (404 Not Found) for url "
            "(https://www.spc.noaa.gov/products/outlook/day1otlk_cat.lyr.geojson)");
  auto forbidden = dezova::fetch_spc_outlooks(client, 2, OutlookCategory::Categorical);
  ASSERT_FALSE(forbidden);
  EXPECT_NE(forbidden.error().find("403 Forbidden"), std::string::npos);
  auto page = dezova::fetch_spc_outlooks(client, 3, OutlookCategory::Categorical);
  ASSERT_FALSE(page);
  // Just the prefix is compared, because the parser's own reason follows it.
  EXPECT_TRUE(page.error().starts_with("the answer is no GeoJSON document: ")) << page.error();
}

// Null properties are allowed here as well. The reader takes the output vector directly, and every
// entry pairs a feature with an optional address of its text.
std::vector<dezova::DiscussionFeature> discussions(const Value* props,
                                                   const dezova::GeoJsonGeometry& g = spc_square()) {
  std::vector<dezova::DiscussionFeature> out;
  dezova::parse_mesoscale_discussions(out, g, props);
  return out;
}
// As with the outlook helper, the value must outlive the parse call that reads through its
// address.
std::vector<dezova::DiscussionFeature> discussions(const Value::Object& props,
                                                   const dezova::GeoJsonGeometry& g = spc_square()) {
  const Value v(props);
  return discussions(&v, g);
}

TEST(MesoscaleDiscussionReader, TitlesDetailsAndTextLinks) {
  // The blanks around the popup's address matter: the detail keeps them as they came, while the
  // text address is trimmed before .html is replaced by .txt.
  auto d = discussions({{"name", "2345"}, {"folderpath", "MD 2345"}, {"popupinfo", " https://P.html "}});
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].feature.title, "Mesoscale Discussion 2345");
  EXPECT_EQ(d[0].feature.detail, "MD 2345\n\n https://P.html ");
  EXPECT_EQ(d[0].text_url, "https://P.txt");
  EXPECT_EQ(d[0].feature.kind, dezova::FeatureKind::MesoDiscussion);
  EXPECT_EQ(d[0].feature.fill, (dezova::Rgba{255, 120, 0, 30}));
  EXPECT_EQ(d[0].feature.stroke, (dezova::Rgba{255, 140, 0, 235}));

  // A plain http address is raised to https, so both spellings of a discussion page lead to the
  // same text address.
  EXPECT_EQ(dezova::discussion_text_url("http://www.spc.noaa.gov/products/md/md0001.html"),
            "https://www.spc.noaa.gov/products/md/md0001.txt");
  // An address needs an http or https scheme and the ending .html. The list misses one or the
  // other in turn: .htm, no scheme, nothing after the scheme, another scheme, and empty text.
  for (const char* none : {"https://P.htm", "www.spc.noaa.gov/md.html", "https://", "ftp://x/y.html", ""})
    EXPECT_FALSE(dezova::discussion_text_url(none)) << none;

  // Without properties the polygons are still drawn. The title loses its number, and the detail
  // shrinks to the blank line that normally stands between folder path and popup text.
  auto bare = discussions(nullptr, three_polygons());
  ASSERT_EQ(bare.size(), 3u);
  for (const auto& b : bare) {
    EXPECT_EQ(b.feature.title, "Mesoscale Discussion");
    EXPECT_EQ(b.feature.detail, "\n\n");
    EXPECT_FALSE(b.text_url);
  }
  // A numeric name counts as no name; it is not turned into text.
  EXPECT_EQ(discussions({{"name", Value::u64(2345)}})[0].feature.title, "Mesoscale Discussion");

  // The cut starts at the marker, which drops the header, and whitespace at the end goes as well.
  EXPECT_EQ(dezova::cut_discussion_text("header\nMesoscale Discussion 1\nbody \n\n"),
            "Mesoscale Discussion 1\nbody");
  EXPECT_EQ(dezova::cut_discussion_text("Mesoscale Discussion 1 at the top\n"),
            "Mesoscale Discussion 1 at the top");
  // Without the marker the text is kept from its start, so an unexpected layout still shows
  // something.
  EXPECT_EQ(dezova::cut_discussion_text("no marker here\t\r\n"), "no marker here");
  EXPECT_EQ(dezova::cut_discussion_text(" \n "), "");
}

TEST(MesoscaleDiscussionFetch, TextsFetchedOnceAndOnlyFromTheSpcSite) {
  test_support::FixtureServer server;
  const std::string query_path = "/vector/rest/services/outlooks/spc_mesoscale_discussion/MapServer/0/query";
  server.route("GET", query_path,
               outlook_answer(200, outlook_doc("md_query.geojson"), "application/geo+json"));
  server.file("/products/md/md2345.txt", outlook_doc("md2345.txt"));
  // This text cannot be had. The discussion must survive with its own detail instead of failing
  // the whole fetch.
  server.route("GET", "/products/md/md2346.txt", outlook_answer(404, "<html>gone</html>"));
  // The 2347 link points to another host, so this path must not appear among the targets checked
  // at the end.
  server.route("GET", "/products/md/md2347.txt",
               outlook_answer(200, "Mesoscale Discussion 2347 from elsewhere"));
  auto client = outlook_test::outlook_client(server);

  auto md = dezova::fetch_mesoscale_discussions(client);
  ASSERT_TRUE(md) << md.error();
  ASSERT_EQ(md->size(), 5u);
  const std::string text =
      "Mesoscale Discussion 2345\nNWS Storm Prediction Center Norman OK\n0132 PM CST Tue Dec 15 2026\n\n"
      "Areas affected...southern Oklahoma and north Texas\n\nConcerning...Severe potential...Watch likely\n\n"
      "SUMMARY...Storms will organise along the dryline through late\nafternoon.";
  const std::string detail =
      "Mesoscale Discussion #2345\n\n https://www.spc.noaa.gov/products/md/md2345.html ";
  EXPECT_EQ((*md)[0].title, "Mesoscale Discussion 2345");
  // The fetched text comes first, then a blank line, then the detail the reader built from the
  // properties.
  EXPECT_EQ((*md)[0].detail, text + "\n\n" + detail);
  // Two polygons share discussion 2345. Both carry its text, though the request list below holds
  // that address once; their rings differ, so they are separate entries and not a duplicate.
  EXPECT_EQ((*md)[1].detail, (*md)[0].detail);
  EXPECT_NE((*md)[0].rings, (*md)[1].rings);
  EXPECT_EQ((*md)[2].detail, "Mesoscale Discussion #2346\n\nhttp://www.spc.noaa.gov/products/md/md2346.html");
  EXPECT_EQ((*md)[3].detail,
            "Mesoscale Discussion #2347\n\nhttps://mirror.example.net/products/md/md2347.html");
  EXPECT_EQ((*md)[4].title, "Mesoscale Discussion");
  EXPECT_EQ((*md)[4].detail, "\n\nsee the SPC site");

  std::vector<std::string> targets;
  for (const auto& r : server.requests()) targets.push_back(r.target);
  // The full list pins three rules together: the listing comes first, a text shared by two
  // polygons is requested once, and the one on another host is not requested.
  EXPECT_EQ(targets, (std::vector<std::string>{query_path + "?where=1%3D1&outFields=*&f=geojson",
                                               "/products/md/md2345.txt", "/products/md/md2346.txt"}));
  for (const auto& r : server.requests())
    EXPECT_EQ(r.header("user-agent"), std::string(dezova::kWeatherUserAgent));
}

TEST(MesoscaleDiscussionFetch, TheListingMustBeGeoJson) {
  test_support::FixtureServer server;
  const std::string query_path = "/vector/rest/services/outlooks/spc_mesoscale_discussion/MapServer/0/query";
  server.route("GET", query_path, outlook_answer(200, outlook_doc("html_error.html")));
  auto client = outlook_test::outlook_client(server);
  auto md = dezova::fetch_mesoscale_discussions(client);
  ASSERT_FALSE(md);
  EXPECT_TRUE(md.error().starts_with("the answer is no GeoJSON document: ")) << md.error();
  // Routing a path again replaces its earlier answer, so one client can walk through an HTML page,
  // a server error and an empty listing in turn.
  server.route("GET", query_path, outlook_answer(503, "<html>busy</html>"));
  md = dezova::fetch_mesoscale_discussions(client);
  ASSERT_FALSE(md);
  EXPECT_NE(md.error().find("503 Service Unavailable"), std::string::npos) << md.error();
  server.route("GET", query_path, outlook_answer(200, outlook_doc("empty.geojson")));
  md = dezova::fetch_mesoscale_discussions(client);
  ASSERT_TRUE(md) << md.error();
  EXPECT_TRUE(md->empty());
}

}  // namespace
