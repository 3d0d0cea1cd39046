/*
 * Checks the storm objects of the ProbSevere feed, from single property texts up to the download.
 * The reader tests hand property sets straight to the parser through small helpers and look at
 * title, detail and colour. The listing tests pick a file name out of a directory page, and the
 * fetch tests join both: the page is fetched, the newest name chosen, and that file read. Failures
 * at any of these steps must stay distinct from a feed without storms.
 */
#include "dezova/feeds/outlooks/probsevere.hpp"

#include <gtest/gtest.h>

#include "dezova/tests/feeds/outlooks/outlook_server.hpp"

namespace {

using outlook_test::outlook_answer;
using outlook_test::outlook_doc;

// One ring of longitude and latitude pairs that ends on the point it began with, as GeoJSON asks.
// The tests look only at the properties, so one shape serves them all.
const dezova::GeoJsonGeometry kProbsevereSquare{
    dezova::GeoPolygon{{{{-97.5, 35.4}, {-97.4, 35.4}, {-97.4, 35.3}, {-97.5, 35.4}}}}, {}};
const std::string kDir = "/data/ProbSevere/PROBSEVERE/";

using base::json::Value;

// The parser appends to the list it is given. A null pointer stands for a feature without
// properties.
std::vector<dezova::GeoFeature> objects(const Value* props) {
  std::vector<dezova::GeoFeature> out;
  dezova::parse_probsevere_features(out, kProbsevereSquare, props);
  return out;
}
std::vector<dezova::GeoFeature> objects(const Value::Object& props) {
  const Value v(props);
  return objects(&v);
}

// The percentages are texts because the reader accepts no JSON numbers for them.
Value::Object probs(const char* severe, const char* tor, const char* hail, const char* wind) {
  return {{"ProbSevere", severe}, {"ProbTor", tor}, {"ProbHail", hail}, {"ProbWind", wind}, {"ID", "1"}};
}

// The result is an 8-bit number: 255 is the last value that fits, and 256 and 300 are refused
// instead of wrapping round to 0 and 44. The whole text has to be the number, so a space, a
// percent sign or a decimal point spoils it.
TEST(ProbSevereReader, PercentTextsReadWholeWithAnOptionalPlus) {
  const std::pair<Value, std::optional<std::uint8_t>> cases[] = {
      {"62", 62},
      {"+7", 7},
      {"0", 0},
      {"255", 255},
      {"007", 7},
      {"-7", std::nullopt},
      {"300", std::nullopt},
      {"256", std::nullopt},
      {"+", std::nullopt},
      {"", std::nullopt},
      {"7.5", std::nullopt},
      {" 7", std::nullopt},
      {"7%", std::nullopt},
      {Value::u64(62), std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& [value, want] : cases) {
    const Value props(Value::Object{{"P", value}});
    EXPECT_EQ(dezova::read_percent_property(&props, "P"), want) << value.dump();
  }
  const Value props(Value::Object{{"P", "5"}});
  EXPECT_FALSE(dezova::read_percent_property(&props, "Q"));
  EXPECT_FALSE(dezova::read_percent_property(nullptr, "P"));
}

// Among tornado, hail and wind the later one wins a tie: 45 and 45 give Hail. Severe loses its
// place only to a strictly greater value, so 62 against 62 and 80 against 80 stay Svr, and 81
// makes it Tor. In the last case 300 and -7 do not read and count as 0, which leaves 7 in front.
TEST(ProbSevereReader, LeadingHazardTiesGoToTheLaterOne) {
  const std::pair<Value::Object, const char*> cases[] = {
      {probs("62", "12", "62", "30"), "Svr 62%"},  {probs("20", "45", "45", "10"), "Hail 45%"},
      {probs("80", "80", "20", "30"), "Svr 80%"},  {probs("80", "81", "20", "30"), "Tor 81%"},
      {probs("10", "30", "20", "30"), "Wind 30%"}, {probs("0", "0", "0", "0"), "Svr 0%"},
      {probs("+7", "300", "-7", "2"), "Svr 7%"},
  };
  for (const auto& [props, title] : cases) {
    auto f = objects(props);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].title, title) << Value(props).dump();
  }
  auto f = objects(probs("62", "12", "62", "30"));
  EXPECT_EQ(f[0].detail, "ProbSevere storm 1\nSevere: 62%\nTornado: 12%\nHail: 62%\nWind: 30%");
  EXPECT_EQ(f[0].kind, dezova::FeatureKind::ProbSevere);
  EXPECT_FALSE(f[0].alert);

  // Numbers instead of texts count as 0; no properties leaves the identifier empty.
  auto numbers =
      objects({{"ProbSevere", Value::u64(62)}, {"ProbTor", Value::u64(5)}, {"ID", Value::u64(724551)}});
  EXPECT_EQ(numbers[0].title, "Svr 0%");
  // Fill and outline share the colour of the leading percentage and differ in opacity, 22 against
  // 235.
  EXPECT_EQ(numbers[0].fill, (dezova::Rgba{60, 200, 60, 22}));
  EXPECT_EQ(numbers[0].detail, "ProbSevere storm \nSevere: 0%\nTornado: 0%\nHail: 0%\nWind: 0%");
  EXPECT_EQ(objects(nullptr)[0].detail, "ProbSevere storm \nSevere: 0%\nTornado: 0%\nHail: 0%\nWind: 0%");
}

// Up to 50 the red rises from 60 to 255: at 25 it is 60 + 97.5, cut to 157. From 50 to 100 the
// green falls from 200 to 40 and the blue from 60 to 40, so 75 gives 120 and 50. Anything above
// 100 takes the colour of 100.
TEST(ProbSevereReader, ColourRampFromGreenThroughYellowToRed) {
  const std::pair<std::uint8_t, dezova::Rgba> cases[] = {
      {0, {60, 200, 60, 235}},   {25, {157, 200, 60, 235}}, {49, {251, 200, 60, 235}},
      {50, {255, 200, 60, 235}}, {75, {255, 120, 50, 235}}, {100, {255, 40, 40, 235}},
      {200, {255, 40, 40, 235}},
  };
  for (auto [p, want] : cases) EXPECT_EQ(dezova::probsevere_colour(p, 235), want) << int(p);
  auto f = objects(probs("100", "0", "0", "0"));
  EXPECT_EQ(f[0].fill, (dezova::Rgba{255, 40, 40, 22}));
  EXPECT_EQ(f[0].stroke, (dezova::Rgba{255, 40, 40, 235}));
  // Over 100 shows as read and colours as 100.
  EXPECT_EQ(objects(probs("10", "180", "0", "0"))[0].title, "Tor 180%");
}

// The names carry date and time in digits of fixed width, so the greatest name as text is also the
// latest file.
TEST(ProbSevereListing, TheGreatestPlainJsonNameWins) {
  EXPECT_EQ(dezova::newest_probsevere_file(outlook_doc("probsevere_index.html")),
            "MRMS_PROBSEVERE_20261215_175800.json");
  // Names between tags count as well as link targets, in any order.
  EXPECT_EQ(dezova::newest_probsevere_file("<li>MRMS_PROBSEVERE_20261215_180200.json</li>"
                                           "<li>MRMS_PROBSEVERE_20261215_180000.json</li>"),
            "MRMS_PROBSEVERE_20261215_180200.json");
  // The name has to end at .json; the compressed file is not cut down to a name that the folder
  // may not have.
  EXPECT_FALSE(dezova::newest_probsevere_file("<a href=\"MRMS_PROBSEVERE_20261215_180000.json.gz\">x</a>"));
  EXPECT_FALSE(dezova::newest_probsevere_file(outlook_doc("html_error.html")));
  EXPECT_FALSE(dezova::newest_probsevere_file(""));
  // A name that would leave the folder, or carry a query, is passed over for the next.
  EXPECT_EQ(
      dezova::newest_probsevere_file("\"MRMS_PROBSEVERE_/../../etc/x.json\" \"MRMS_PROBSEVERE_Z?a=.json\" "
                                     "\"MRMS_PROBSEVERE_20261215_180000.json\""),
      "MRMS_PROBSEVERE_20261215_180000.json");
}

TEST(ProbSevereFetch, ListsThenFetchesTheNewestFile) {
  test_support::FixtureServer server;
  server.route("GET", kDir, outlook_answer(200, outlook_doc("probsevere_index.html")));
  // Only the newest file has a route, so choosing any other name from the page would end in an
  // error.
  server.file(kDir + "MRMS_PROBSEVERE_20261215_175800.json",
              outlook_doc("MRMS_PROBSEVERE_20261215_175800.json"));
  auto client = outlook_test::outlook_client(server);
  auto objs = dezova::fetch_probsevere_objects(client);
  ASSERT_TRUE(objs) << objs.error();
  std::vector<std::string> titles;
  for (const auto& f : *objs) titles.push_back(f.title);
  EXPECT_EQ(titles,
            (std::vector<std::string>{"Svr 62%", "Tor 91%", "Tor 91%", "Svr 45%", "Svr 0%", "Svr 62%"}));
  // Tornado at 91 beats severe at 88, and the detail still lists all four values.
  EXPECT_EQ((*objs)[1].detail, "ProbSevere storm 724533\nSevere: 88%\nTornado: 91%\nHail: 40%\nWind: 55%");
  EXPECT_EQ((*objs)[5].detail, "ProbSevere storm 724560\nSevere: 62%\nTornado: 0%\nHail: 0%\nWind: 2%");
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].target, kDir);
  EXPECT_EQ(reqs[1].target, kDir + "MRMS_PROBSEVERE_20261215_175800.json");
  for (const auto& r : reqs) EXPECT_EQ(r.header("user-agent"), std::string(dezova::kWeatherUserAgent));
}

TEST(ProbSevereFetch, ListingFailuresAreErrorsNotAnEmptyFeed) {
  test_support::FixtureServer server;
  auto client = outlook_test::outlook_client(server);
  server.route("GET", kDir, outlook_answer(403, "<html><body>Forbidden</body></html>"));
  auto forbidden = dezova::fetch_probsevere_objects(client);
  ASSERT_FALSE(forbidden);
  EXPECT_EQ(forbidden.error(),
            "HTTP status client error (403 Forbidden) for url "
            "(https://mrms.ncep.noaa.gov/data/ProbSevere/PROBSEVERE/)");
  // The refused listing is asked for once, with no second try and no guess at a file name.
  EXPECT_EQ(server.request_count(), 1u);

  server.route("GET", kDir, outlook_answer(200, outlook_doc("html_error.html")));
  auto page = dezova::fetch_probsevere_objects(client);
  ASSERT_FALSE(page);
  // A page that loads but names no file is an error too, or an outage would look like quiet
  // weather.
  EXPECT_EQ(page.error(), "no ProbSevere file in directory index");

  server.route("GET", kDir, outlook_answer(200, "<a href=\"MRMS_PROBSEVERE_20261215_180000.json\">"));
  server.route("GET", kDir + "MRMS_PROBSEVERE_20261215_180000.json",
               outlook_answer(200, outlook_doc("html_error.html")));
  auto bad_file = dezova::fetch_probsevere_objects(client);
  ASSERT_FALSE(bad_file);
  // Now the listing is good and the file is not; the message says which part of the download
  // failed to read.
  EXPECT_TRUE(bad_file.error().starts_with("the answer is no GeoJSON document: ")) << bad_file.error();
  server.route("GET", kDir + "MRMS_PROBSEVERE_20261215_180000.json",
               outlook_answer(200, outlook_doc("empty.geojson")));
  // A valid document without features is the one case here that succeeds with an empty list.
  auto empty = dezova::fetch_probsevere_objects(client);
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty->empty());
}

}  // namespace
