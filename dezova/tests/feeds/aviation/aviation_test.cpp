/*
 * Runs the aviation feeds against a local HTTP server: METAR and TAF reports, pilot reports,
 * AIRMET and SIGMET polygons, and G-AIRMETs. The fetch functions are checked for the query they
 * send and for how they treat failures, and the read and parse functions are also called directly
 * on short bodies. The feeds differ in strictness: METAR and TAF turn a malformed body into an
 * empty result, while the others report an error. The last test joins the polygon feeds into one
 * layer that survives the loss of its G-AIRMET part.
 */
#include "dezova/feeds/aviation/aviation.hpp"

#include <gtest/gtest.h>

#include "base/http.hpp"
#include "dezova/feeds/feed.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/log_capture.hpp"

namespace {

using namespace std::chrono;
using test_support::FixtureRequest;
using test_support::FixtureResponse;

std::string aviation_fixture(const std::string& name) {
  return test_support::source_fixture("dezova/tests/fixtures/aviation/" + name);
}

// Served as an ordinary file answer, so the status gives no hint of the outage and the fetch
// functions have to recognise the page by its content.
constexpr const char* kHtmlPage =
    "<!DOCTYPE html>\n<html><head><title>Aviation Weather Center</title></head>"
    "<body><h1>Service temporarily unavailable</h1></body></html>\n";

// awc must be declared before client: members are initialised in order, and options() asks the
// server for its address while the client is being built. The rewrite then sends requests meant
// for the aviation service to that server.
struct AviationService : ::testing::Test {
  test_support::FixtureServer awc;
  base::HttpClient client{options()};
  base::HttpClientOptions options() const {
    base::HttpClientOptions o;
    o.rewrites = {{std::string(dezova::service::kAviationWeather), awc.base_url()}};
    return o;
  }
  // The order is south, west, north, east, the same as in the bbox parameter checked below.
  const dezova::LatLonBox box{35, -100, 40, -95};
};

TEST_F(AviationService, MetarReportsAreReadInReplyOrderAsDelivered) {
  awc.file("/api/data/metar", aviation_fixture("metar.json"));
  const auto r = dezova::fetch_metar_reports(client, box);
  ASSERT_TRUE(r) << r.error();
  // KCSM has a text latitude, a bare string and an empty object are passed over.
  ASSERT_EQ(r->size(), 4u);
  const auto& okc = (*r)[0];
  EXPECT_EQ(okc.station, "KOKC");
  EXPECT_EQ(okc.obs_time, 1797313920);
  EXPECT_EQ(okc.flight_category, "VFR");
  // The f suffix matters: 3.3 as a double is not equal to the nearest float. The latitude below is
  // compared as a double.
  EXPECT_EQ(okc.temperature, 3.3f);
  EXPECT_EQ(okc.dewpoint, -2.8f);
  EXPECT_EQ(okc.wind_dir, 350.0f);
  EXPECT_EQ(okc.wind_speed, 14.0f);
  EXPECT_EQ(okc.wind_gust, 24.0f);
  EXPECT_EQ(okc.altimeter, 1021.3f);
  EXPECT_EQ(okc.elevation, 392.0f);
  EXPECT_EQ(okc.lat, 35.3931);
  EXPECT_EQ(okc.name, "Oklahoma City/Will Rogers Wld, OK, US");
  EXPECT_TRUE(okc.raw_text.ends_with("RMK AO2 PK WND 35029/0521 SLP221 T00331028 10061 20028 51012"));
  // Variable wind is a text: no direction; no gust and no speed given.
  const auto& oun = (*r)[1];
  EXPECT_FALSE(oun.wind_dir);
  EXPECT_FALSE(oun.wind_gust);
  EXPECT_EQ(oun.wind_speed, 3.0f);
  // A time with a fraction is no time; null values are absent; calm is 0 degrees.
  const auto& swo = (*r)[2];
  EXPECT_FALSE(swo.obs_time);
  EXPECT_FALSE(swo.temperature);
  EXPECT_EQ(swo.wind_dir, 0.0f);
  EXPECT_EQ(swo.wind_speed, 0.0f);
  EXPECT_EQ((*r)[3].flight_category, "VFR");
  EXPECT_EQ((*r)[3].name, "");
  for (const auto& m : *r) EXPECT_FALSE(m.wave_height_ft || m.wave_period_s) << m.station;

  ASSERT_EQ(awc.request_count(), 1u);
  const auto req = awc.requests()[0];
  // The commas of the box are percent-encoded as %2C.
  EXPECT_EQ(req.query, "bbox=35%2C-100%2C40%2C-95&format=json");
  EXPECT_EQ(req.header("user-agent"), std::string(dezova::kWeatherUserAgent));
}

TEST_F(AviationService, MetarRepliesThatHoldNoReports) {
  // 250 usable elements: the first 200 in reply order.
  std::string many = "[";
  // Station number and latitude both come from i, so the element at position 35 must have latitude
  // 35 and the last one kept, at position 199, must be K199.
  for (int i = 0; i < 250; ++i)
    many += fmt::format("{}{{\"icaoId\":\"K{:03}\",\"lat\":{},\"lon\":-97}}", i ? "," : "", i, i);
  awc.file("/api/data/metar", many + "]");
  auto r = dezova::fetch_metar_reports(client, box);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->size(), 200u);
  EXPECT_EQ(r->back().station, "K199");
  EXPECT_EQ((*r)[35].lat, 35.0);

  // A reply that is no array, or no JSON at all, counts as success with no reports. Registering
  // the path again replaces the previous answer.
  for (const char* body : {"[]", "{\"error\":\"bbox\"}", "not json", "[1] x"}) {
    awc.file("/api/data/metar", body);
    r = dezova::fetch_metar_reports(client, box);
    ASSERT_TRUE(r) << body << ": " << r.error();
    EXPECT_TRUE(r->empty()) << body;
  }
  // The service's error page at 200 is a failure, not an airport without reports.
  awc.file("/api/data/metar", kHtmlPage);
  r = dezova::fetch_metar_reports(client, box);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "the aviation weather service answered with an HTML page instead of data");

  // The body is a valid empty list, so only the status can make this call fail.
  awc.route("GET", "/api/data/metar", [](const FixtureRequest&) { return FixtureResponse{503, {}, "[]"}; });
  r = dezova::fetch_metar_reports(client, box);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("503"), std::string::npos) << r.error();
}

TEST(MetarLists, CloneAndAppend) {
  std::vector<dezova::MetarObs> a(2), b(1);
  a[0].station = "KOKC";
  b[0].station = "42001";
  // The clone must own its data: renaming its station leaves the list it came from unchanged.
  auto copy = dezova::clone_metar_obs(a);
  copy[0].station = "KTIK";
  EXPECT_EQ(a[0].station, "KOKC");
  // Appending moves the elements to the end and leaves the source list empty.
  dezova::append_metar_obs(a, std::move(b));
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[2].station, "42001");
  EXPECT_TRUE(b.empty());
}

TEST_F(AviationService, TerminalForecastsKeepTheMostRecentPerStation) {
  awc.file("/api/data/taf", aviation_fixture("taf.json"));
  auto r = dezova::fetch_taf_reports(client, box);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r,
            (dezova::TafMap{
                // The newer KOKC (1) stays over the older (0) that follows it.
                {"KOKC",
                 "TAF KOKC 150520Z 1506/1606 35014G24KT P6SM FEW250 FM151500 36010KT P6SM SKC FM160000 "
                 "VRB03KT P6SM SKC"},
                // Marked 0 but the only one: it fills the gap.
                {"KLAW", "TAF AMD KLAW 142340Z 1500/1524 33012KT P6SM BKN040 TEMPO 1506/1509 5SM -SHRA BR"},
                // 0.0 is not the integer 0: the later one replaces the earlier.
                {"KTIK", "TAF KTIK 150500Z 1506/1606 36007KT 9999 SKC QNH3016INS"},
            }));
  EXPECT_EQ(awc.requests()[0].query, "bbox=35%2C-100%2C40%2C-95&format=json");

  // Only an integer 0 marks a report as outdated, and such a report is used just when its station
  // has none yet. Any other report replaces what is there, so of two marked 1 the later wins, and
  // an unmarked A is not displaced by a B marked 0.
  const std::pair<const char*, const char*> orders[] = {
      {"[{\"icaoId\":\"KOKC\",\"rawTAF\":\"A\",\"mostRecent\":0},{\"icaoId\":\"KOKC\",\"rawTAF\":\"B\","
       "\"mostRecent\":1}]",
       "B"},
      {"[{\"icaoId\":\"KOKC\",\"rawTAF\":\"A\",\"mostRecent\":1},{\"icaoId\":\"KOKC\",\"rawTAF\":\"B\","
       "\"mostRecent\":1}]",
       "B"},
      {"[{\"icaoId\":\"KOKC\",\"rawTAF\":\"A\"},{\"icaoId\":\"KOKC\",\"rawTAF\":\"B\",\"mostRecent\":0}]",
       "A"},
  };
  for (auto [body, kept] : orders) EXPECT_EQ(dezova::read_taf_reports(body).at("KOKC"), kept) << body;
  for (const char* body : {"[]", "{}", "Service Unavailable"})
    EXPECT_TRUE(dezova::read_taf_reports(body).empty());

  awc.file("/api/data/taf", kHtmlPage);
  EXPECT_FALSE(dezova::fetch_taf_reports(client, box));
}

// The strongest level named decides, so LGT-MOD is Moderate and MOD-SEV is Severe. A word
// beginning with NEG gives no level in either case, even when a level follows it, and other text
// that names no level becomes Reported.
TEST(PirepIntensity, WordsToLevels) {
  const std::pair<const char*, std::optional<std::string_view>> cases[] = {
      {"", std::nullopt},    {"NEG", std::nullopt}, {"neg-lgt", std::nullopt}, {"LGT-MOD", "Moderate"},
      {"light", "Light"},    {"CHOP", "Reported"},  {"SEV-EXTRM", "Extreme"},  {"EXTREME", "Extreme"},
      {"MOD-SEV", "Severe"}, {"LGT", "Light"},      {"Rime", "Reported"},
  };
  for (auto [word, level] : cases) EXPECT_EQ(dezova::parse_pirep_intensity(word), level) << word;
}

TEST_F(AviationService, PilotReportsWithSummaries) {
  awc.file("/api/data/pirep", aviation_fixture("pirep.json"));
  // A fixed reading time makes the results repeatable; it is also the time given to a report whose
  // own time cannot be read.
  const base::UtcTime now = sys_days(year(2026) / December / 15) + 6h;
  const auto r = dezova::fetch_pirep_reports(client, box, now);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->size(), 5u);
  // The altitude is in feet, so flight level 350 appears as 35000.
  EXPECT_EQ((*r)[0], (dezova::PirepReport{35000, "B737", "Moderate turbulence",
                                          "OKC UA /OV OKC270020/TM 0531/FL350/TP B737/TB NEG-MOD", 35.6,
                                          -97.9, sys_days(year(2026) / December / 15) + 5h + 31min, false}));
  // A level with a fraction is no altitude; case does not matter for the urgent mark.
  EXPECT_FALSE((*r)[1].altitude_ft);
  EXPECT_EQ((*r)[1].summary, "Moderate turbulence, Light icing");
  EXPECT_TRUE((*r)[1].urgent);
  // "neg" gives nothing, so the second icing word decides; a time with a
  // fraction is the time of reading; an extra blank is not the urgent type.
  EXPECT_EQ((*r)[2].summary, "Light icing");
  EXPECT_EQ((*r)[2].time, now);
  EXPECT_FALSE((*r)[2].urgent);
  EXPECT_FALSE((*r)[2].altitude_ft);
  EXPECT_EQ((*r)[3].summary, "Reported turbulence, Extreme icing");
  EXPECT_TRUE((*r)[3].urgent);
  EXPECT_EQ((*r)[4].summary, "");
  EXPECT_EQ((*r)[4].aircraft, "");
  // Unlike the METAR and TAF queries, this one also sends an age.
  EXPECT_EQ(awc.requests()[0].query, "bbox=35%2C-100%2C40%2C-95&format=json&age=2");
}

TEST_F(AviationService, PilotReportFailuresAndTheCap) {
  const base::UtcTime now = sys_days(year(2026) / December / 15) + 6h;
  // Here a body that is not an array is an error, where the METAR reader would return an empty
  // list.
  EXPECT_EQ(dezova::read_pirep_reports("{\"data\":[]}", now).error(), "not an array");
  const auto bad = dezova::read_pirep_reports("[{\"lat\":1,", now);
  ASSERT_FALSE(bad);
  // The body is 10 characters long and ends after a comma, so the parser runs out of input at
  // column 10.
  EXPECT_EQ(bad.error(), "not valid JSON: EOF while parsing a value at line 1 column 10");
  std::string many = "[";
  // 301 elements are one more than the cap of 300. The remainder keeps the latitude between 0 and
  // 89, so no element is unusable on that account.
  for (int i = 0; i < 301; ++i) many += fmt::format("{}{{\"lat\":{},\"lon\":-97}}", i ? "," : "", i % 90);
  const auto capped = dezova::read_pirep_reports(many + "]", now);
  ASSERT_TRUE(capped);
  EXPECT_EQ(capped->size(), 300u);
  awc.file("/api/data/pirep", kHtmlPage);
  EXPECT_FALSE(dezova::fetch_pirep_reports(client, box, now));
}

TEST(HazardColours, ExactNamesOnly) {
  // Names are matched whole and with their case, so turb and TURB-HI get the same grey as an empty
  // name, although TURB has a colour.
  const std::pair<const char*, dezova::HazardColour> cases[] = {
      {"CONVECTIVE", {255, 100, 30}}, {"TURB", {240, 190, 50}}, {"ICE", {90, 200, 240}},
      {"ICING", {90, 200, 240}},      {"IFR", {140, 140, 210}}, {"MT_OBSC", {150, 125, 95}},
      {"MTN OBSCN", {150, 125, 95}},  {"ASH", {200, 60, 200}},  {"turb", {170, 170, 170}},
      {"TURB-HI", {170, 170, 170}},   {"", {170, 170, 170}},
  };
  for (auto [name, rgb] : cases) EXPECT_EQ(dezova::aviation_hazard_color(name), rgb) << name;
}

TEST_F(AviationService, AirmetsAndSigmetsBecomeOneFeaturePerPolygon) {
  awc.file("/api/data/airsigmet", aviation_fixture("airsigmet.geojson"));
  const auto r = dezova::fetch_airsigmet_features(client);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(awc.requests()[0].query, "format=geojson");
  std::vector<std::string> titles;
  for (const auto& f : *r) titles.push_back(f.title);
  // The two parts of the multi-polygon give two features; a point, a missing
  // geometry and a feature without properties give none.
  EXPECT_EQ(titles, (std::vector<std::string>{"SIGMET CONVECTIVE", "AIRMET TURB", "AIRMET TURB", "AIRMET ICE",
                                              "SIGMET", "sigmet TURB-HI", "AIRMET TURB"}));
  const auto& convective = (*r)[0];
  EXPECT_EQ(convective.kind, dezova::FeatureKind::Sigmet);
  // Fill and outline share the hazard's colour and differ only in opacity, 25 against 200.
  EXPECT_EQ(convective.fill, (dezova::Rgba{255, 100, 30, 25}));
  EXPECT_EQ(convective.stroke, (dezova::Rgba{255, 100, 30, 200}));
  // The parts of the text are the title, the altitude line, the validity and the raw report. With
  // only an upper limit the altitude line takes the "to" form.
  EXPECT_EQ(
      convective.detail,
      "SIGMET CONVECTIVE\n\nto FL450\nValid: 2026-12-15T05:55:00Z \u2192 2026-12-15T07:55:00Z\n\nCONVECTIVE "
      "SIGMET 23C\nVALID UNTIL 0755Z\nOK TX\nFROM 30SW OKC-40NE SPS-50W SPS-30SW OKC\nAREA TS MOV FROM "
      "24035KT. "
      "TOPS TO FL450.");
  // Low from the second key; 39050 ft truncates to FL390.
  EXPECT_TRUE((*r)[1].detail.starts_with("AIRMET TURB\n\nFL180\u2013FL390\nValid: "));
  // Parts of one multi-polygon repeat the full text, so either can be shown without the other.
  EXPECT_EQ((*r)[1].detail, (*r)[2].detail);
  EXPECT_EQ((*r)[2].rings, (dezova::Polygon{{{-95, 37}, {-94, 37}, {-94, 36}, {-95, 37}}}));
  // A low altitude alone gives no altitude line; the hole stays with its outline.
  EXPECT_TRUE((*r)[3].detail.starts_with("AIRMET ICE\n\n\nValid: "));
  EXPECT_EQ((*r)[3].rings.size(), 2u);
  // The type alone, no trailing blank, grey.
  EXPECT_EQ((*r)[4].fill, (dezova::Rgba{170, 170, 170, 25}));
  EXPECT_EQ((*r)[5].fill, (dezova::Rgba{170, 170, 170, 25}));
  EXPECT_TRUE((*r)[5].detail.starts_with("sigmet TURB-HI\n\nto FL240\n"));
  EXPECT_TRUE((*r)[6].detail.starts_with("AIRMET TURB\n\nFL120\u2013FL180\n"));

  // A bare geometry has no properties and so adds nothing.
  const auto bare =
      dezova::read_airsigmet_features(R"({"type":"Polygon","coordinates":[[[0,0],[1,0],[1,1],[0,0]]]})");
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->empty());
  // The top level has to be a GeoJSON object, so even an empty array is refused.
  EXPECT_FALSE(dezova::read_airsigmet_features("[]"));
}

TEST(Gairmets, ElementsHoursAndTheEarliestHour) {
  auto r = dezova::parse_gairmet_features(aviation_fixture("gairmet.json"));
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->size(), 3u);
  const auto& turb = (*r)[0];
  EXPECT_EQ(turb.title, "G-AIRMET TURB +3h");
  // Numeric texts read as numbers; a text base gives the "to" form.
  EXPECT_EQ(turb.rings, (dezova::Polygon{{{-100.25, 36.5}, {-97.0, 36.5}, {-97.0, 34.0}}}));
  EXPECT_EQ(turb.detail,
            "G-AIRMET TURB +3h\nto FL180\nValid 2026-12-15T09:00:00Z\n\nProduct: TANGO\n\nMOD TURB BTN FL180 "
            "AND SFC");
  // The hazard colours are shared with AIRMETs, but fainter: opacity 18 and 150 instead of 25 and
  // 200.
  EXPECT_EQ(turb.fill, (dezova::Rgba{240, 190, 50, 18}));
  EXPECT_EQ(turb.stroke, (dezova::Rgba{240, 190, 50, 150}));
  EXPECT_EQ((*r)[1].detail,
            "G-AIRMET ICE +0h\nFL080\u2013FL160\nValid 2026-12-15T06:00:00Z\n\nProduct: ZULU\n\nICE BTN 080 "
            "AND 160");
  // No forecast hour: hour 0; the mountain area has two usable points only.
  EXPECT_EQ((*r)[2].title, "G-AIRMET IFR +0h");

  // Works on the list in place and takes the hour from the titles, so the title format matters to
  // it. The +3h turbulence area goes and the two of hour 0 stay.
  dezova::keep_earliest_gairmet_hour(*r);
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ((*r)[0].title, "G-AIRMET ICE +0h");
  // The earliest hour need not be 0: here 3 is the smallest, so +6h is dropped, and so is the
  // title from which no hour can be read.
  std::vector<dezova::GeoFeature> later(3);
  later[0].title = "G-AIRMET TURB +6h";
  later[1].title = "G-AIRMET ICE +3h";
  later[2].title = "no hour";
  dezova::keep_earliest_gairmet_hour(later);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].title, "G-AIRMET ICE +3h");
  // When no title gives an hour there is nothing to choose by, and the list is left as it is
  // instead of being emptied.
  std::vector<dezova::GeoFeature> none(2);
  dezova::keep_earliest_gairmet_hour(none);
  EXPECT_EQ(none.size(), 2u);

  EXPECT_EQ(dezova::parse_gairmet_features("{\"data\":[]}").error(), "G-AIRMET payload is not an array");
  EXPECT_FALSE(dezova::parse_gairmet_features("[{"));
}

TEST(Gairmets, ForecastHourOfATitle) {
  // The number is what follows the last plus sign, less any h at the end, and it must then read
  // whole as a 64-bit integer. So "a+1 b +-4h" gives -4, "x +4+" leaves nothing after its last
  // plus, "x +4 h" leaves a blank behind the 4, and the row of nines overflows.
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"G-AIRMET TURB +12", 12},
      {"G-AIRMET TURB +12h", 12},
      {"x +3hh", 3},
      {"x +h", std::nullopt},
      {"no plus", std::nullopt},
      {"a+1 b +-4h", -4},
      {"x ++4", 4},
      {"x +4+", std::nullopt},
      {"x +--4", std::nullopt},
      {"x +4 h", std::nullopt},
      {"x +99999999999999999999h", std::nullopt},
  };
  for (auto [title, hour] : cases) EXPECT_EQ(dezova::gairmet_forecast_hour(title), hour) << title;
}

TEST_F(AviationService, TheLayerGoesOnWithoutGairmets) {
  awc.file("/api/data/airsigmet", aviation_fixture("airsigmet.geojson"));
  awc.file("/api/data/gairmet", aviation_fixture("gairmet.json"));
  auto r = dezova::fetch_aviation_layer(client);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->size(), 9u);  // seven polygons, then the two G-AIRMETs of hour 0
  EXPECT_EQ((*r)[7].title, "G-AIRMET ICE +0h");
  EXPECT_EQ((*r)[8].title, "G-AIRMET IFR +0h");

  // The G-AIRMET part may fail: its error is logged as a warning and the seven polygons are still
  // returned.
  awc.file("/api/data/gairmet", "{\"status\":\"error\"}");
  // The capture has to exist before the fetch, or the warning would not be counted.
  test_support::LogCapture logs("warn");
  r = dezova::fetch_aviation_layer(client);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->size(), 7u);
  EXPECT_EQ(logs.count("g-airmet: G-AIRMET payload is not an array"), 1u);

  // The AIRMET and SIGMET part is required, so its failure fails the whole layer.
  awc.file("/api/data/airsigmet", kHtmlPage);
  EXPECT_FALSE(dezova::fetch_aviation_layer(client));
}

}  // namespace
