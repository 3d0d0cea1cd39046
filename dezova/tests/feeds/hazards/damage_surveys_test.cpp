/*
 * Checks the damage survey feed, which queries a point layer and a track layer of one map service
 * page by page and turns their GeoJSON into records. The fixture fetches a fixed box and period,
 * and its helpers pick out the requests of one layer, so paging, concurrency and early stopping
 * can be read from the server's record. A failure in either layer fails the whole call. The last
 * tests bypass the server and call the parsers directly to pin the number, time and rating rules.
 */
#include "dezova/feeds/reports/damage_surveys.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <mutex>

#include "base/json_value.hpp"

#include "base/rfc3339.hpp"
#include "dezova/features/geojson.hpp"
#include "dezova/tests/feeds/hazards/hazard_server.hpp"

namespace {

using dezova::DamageLayer;
using dezova::DamagePoint;
using dezova::DamageTrack;
using hazard_test::arcgis_page;
using hazard_test::hazard_answer;
using hazard_test::More;
using test_support::FixtureRequest;
using test_support::FixtureResponse;

// Indexed by the DamageLayer value, so the order must follow the enum: points at layer 0, tracks
// at layer 1.
constexpr const char* kLayerPath[] = {
    "/arcgis/rest/services/nws_damageassessmenttoolkit/DamageViewer/FeatureServer/0/query",
    "/arcgis/rest/services/nws_damageassessmenttoolkit/DamageViewer/FeatureServer/1/query"};

base::SysTime damage_surveys_at(const char* t) {
  return std::chrono::time_point_cast<std::chrono::milliseconds>(base::parse_rfc3339_strict(t).value());
}

// West, south, east, north. The query repeats that order and writes whole numbers without a
// fraction, as "-100.5,34,-95,38.25".
const dezova::LonLatBox kBox{-100.5, 34, -95, 38.25};

class DamageSurveys : public hazard_test::ServiceTest {
 protected:
  base::Result<dezova::DamageAssessments> fetch() {
    return dezova::fetch_damage_assessments(client, kBox, damage_surveys_at("2024-05-06T00:00:00Z"),
                                            damage_surveys_at("2024-05-09T00:00:00Z"));
  }
  // The two layers' requests interleave in the server's record in no fixed order, so a test has to
  // separate them by path before it compares sequences.
  std::vector<FixtureRequest> layer_requests(DamageLayer layer) const {
    std::vector<FixtureRequest> out;
    for (auto& r : server.requests())
      if (r.path == kLayerPath[static_cast<int>(layer)]) out.push_back(r);
    return out;
  }
  std::vector<std::string> offsets(DamageLayer layer) const {
    std::vector<std::string> out;
    // A request without an offset shows up as "?", which no expected list contains, so it fails
    // the comparison instead of passing for offset 0.
    for (auto& r : layer_requests(layer)) out.push_back(r.query_param("resultOffset").value_or("?"));
    return out;
  }
};

TEST_F(DamageSurveys, QueryOfOneLayerPage) {
  server.route("GET", kLayerPath[0],
               [](const FixtureRequest&) { return hazard_answer(200, arcgis_page("EF1", More::No)); });
  const auto pages =
      dezova::fetch_damage_layer_pages(client, kBox, damage_surveys_at("2024-05-06T00:00:00Z"),
                                       damage_surveys_at("2024-05-09T00:00:00Z"), DamageLayer::Points);
  ASSERT_TRUE(pages) << pages.error();
  ASSERT_EQ(pages->size(), 1u);
  const auto reqs = layer_requests(DamageLayer::Points);
  ASSERT_EQ(reqs.size(), 1u);
  // The service gets the period as SQL timestamps, with a space for the T and no zone mark.
  // "outSR" 4326 asks for longitude and latitude, the form in which the records store positions.
  EXPECT_EQ(
      reqs[0].query_params(),
      (test_support::Pairs{
          {"where", "stormdate BETWEEN timestamp '2024-05-06 00:00:00' AND timestamp '2024-05-09 00:00:00'"},
          {"geometry", "-100.5,34,-95,38.25"},
          {"geometryType", "esriGeometryEnvelope"},
          {"inSR", "4326"},
          {"outSR", "4326"},
          {"outFields", "*"},
          {"returnGeometry", "true"},
          {"resultOffset", "0"},
          {"resultRecordCount", "2000"},
          {"f", "geojson"}}));
  EXPECT_EQ(reqs[0].header("user-agent").value_or(""), dezova::kWeatherUserAgent);
}

TEST_F(DamageSurveys, PagesFollowTheTransferLimit) {
  struct Case {
    const char* what;
    std::function<More(int page)> flag;
    // Another page is requested only when the reply says outright that there is more; a missing
    // flag ends the paging. Ten pages is the limit, so a service that never stops saying yes is
    // last asked for offset 18000.
    std::vector<std::string> offsets;
  } cases[] = {
      {"more, then no more", [](int p) { return p == 0 ? More::Yes : More::No; }, {"0", "2000"}},
      {"flag left out", [](int) { return More::Unsaid; }, {"0"}},
      {"always more",
       [](int) { return More::Yes; },
       {"0", "2000", "4000", "6000", "8000", "10000", "12000", "14000", "16000", "18000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one server, so requests of the case before would otherwise be counted again.
    server.clear_requests();
    for (const auto layer : {DamageLayer::Points, DamageLayer::Tracks})
      server.route("GET", kLayerPath[static_cast<int>(layer)], [&c](const FixtureRequest& r) {
        // Turns the offset back into a page number: 4000 / 2000 is page 2, whose point is rated
        // "EF2". The rating thus tells which page a record came from.
        const int page = std::stoi(r.query_param("resultOffset").value_or("0")) / 2000;
        return hazard_answer(200, arcgis_page("EF" + std::to_string(page), c.flag(page)));
      });
    const auto r = fetch();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(offsets(DamageLayer::Points), c.offsets);
    EXPECT_EQ(offsets(DamageLayer::Tracks), c.offsets);
    // One point per page, in page order; the track layer's points are no tracks.
    ASSERT_EQ(r->points.size(), c.offsets.size());
    // With ten pages the last point reads "EF9". The scale is stored as plain text, so a rating
    // that does not exist passes through.
    EXPECT_EQ(r->points.back().efscale, "EF" + std::to_string(c.offsets.size() - 1));
    EXPECT_TRUE(r->tracks.empty());
  }
}

// Both layers' first pages are held back; asked one layer after the other,
// the second layer's first request would come after the first layer's second.
TEST_F(DamageSurveys, BothLayersAreQueriedAtOnce) {
  // The two layers' requests may be handled on different threads at once, so the shared list needs
  // a lock.
  std::mutex m;
  std::vector<std::string> arrivals;
  for (const int layer : {0, 1})
    server.route("GET", kLayerPath[layer], [&, layer](const FixtureRequest& r) {
      const int page = std::stoi(r.query_param("resultOffset").value_or("0")) / 2000;
      {
        // Noted before the delay takes effect, so the list shows when requests came in, not when
        // they were answered.
        std::lock_guard lock(m);
        arrivals.push_back(fmt::format("{}{}", layer == 0 ? 'p' : 't', page));
      }
      auto resp = hazard_answer(200, arcgis_page("EF1", page == 0 ? More::Yes : More::No));
      // A layer can't ask for page 1 before page 0 is answered, and that takes 600 ms. If both
      // layers start together, the two first pages are therefore the first two arrivals.
      if (page == 0) resp.delay = std::chrono::milliseconds(600);
      return resp;
    });
  const auto r = fetch();
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(arrivals.size(), 4u);
  std::vector<std::string> first(arrivals.begin(), arrivals.begin() + 2);
  // Either layer may get in first, so the pair is sorted before the comparison.
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, (std::vector<std::string>{"p0", "t0"})) << fmt::format("{}", fmt::join(arrivals, " "));
}

TEST_F(DamageSurveys, AFailingLayerFailsTheCallAndStopsTheOther) {
  // The point layer would page ten times, each page slow; the track layer
  // fails with the service's error page at once.
  server.route("GET", kLayerPath[0], [](const FixtureRequest&) {
    auto resp = hazard_answer(200, arcgis_page("EF1", More::Yes));
    // The delay leaves time for the track layer's failure to be noticed while the first point page
    // is still under way.
    resp.delay = std::chrono::milliseconds(150);
    return resp;
  });
  server.route("GET", kLayerPath[1], [](const FixtureRequest&) {
    return hazard_answer(500, hazard_test::hazard_doc("arcgis_error.html"), "text/html");
  });
  const auto r = fetch();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("HTTP status server error (500")) << r.error();
  // The error must name the address of the layer that failed, not that of the one that was
  // stopped.
  EXPECT_NE(r.error().find("FeatureServer/1/query"), std::string::npos) << r.error();
  // Two allows for one more page begun before the stop is seen; without stopping there would be
  // ten.
  EXPECT_LE(layer_requests(DamageLayer::Points).size(), 2u);
  EXPECT_EQ(layer_requests(DamageLayer::Tracks).size(), 1u);
}

TEST_F(DamageSurveys, APageThatIsNotGeoJsonFailsTheCall) {
  server.route("GET", kLayerPath[0], [](const FixtureRequest&) {
    return hazard_answer(200, hazard_test::hazard_doc("dat_points.geojson"));
  });
  // The points page is good and this error page arrives with status 200, so the call must fail on
  // the content alone and must not hand out the points by themselves.
  server.route("GET", kLayerPath[1], [](const FixtureRequest&) {
    return hazard_answer(200, hazard_test::hazard_doc("arcgis_error.html"), "text/html");
  });
  const auto r = fetch();
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("the answer is no GeoJSON document: ")) << r.error();
}

TEST_F(DamageSurveys, RecordsOfTheServicePages) {
  server.route("GET", kLayerPath[0], [](const FixtureRequest&) {
    return hazard_answer(200, hazard_test::hazard_doc("dat_points.geojson"));
  });
  server.route("GET", kLayerPath[1], [](const FixtureRequest&) {
    return hazard_answer(200, hazard_test::hazard_doc("dat_tracks.geojson"));
  });
  const auto r = fetch();
  ASSERT_TRUE(r) << r.error();
  // The polygon and the feature without geometry give no point.
  ASSERT_EQ(r->points.size(), 3u);
  EXPECT_EQ(r->points[0], (DamagePoint{"EF2", "Roof structure removed", "Loss of roof covering", "OUN",
                                       std::nullopt, "https://dat.example/photos/8812.jpg", 120, -97.5123,
                                       35.3311, 0, 3, damage_surveys_at("2024-05-07T00:00:00Z")}));
  // "null" reads as empty, numbers in texts count, "two" does not, an empty
  // image is none.
  EXPECT_EQ(r->points[1], (DamagePoint{"", "Trees snapped", "", "OUN",
                                       "Hardwood trees snapped near the trunk", std::nullopt, 95, -97.4988,
                                       35.3402, 2, 0, damage_surveys_at("2024-05-07T00:30:00Z")}));
  // A null wind speed is none, deaths saturate, a fractional time is no time.
  EXPECT_EQ(r->points[2].windspeed, std::nullopt);
  // The largest 32-bit signed value: a count beyond it is clamped and does not wrap to a negative
  // number.
  EXPECT_EQ(r->points[2].deaths, 2147483647);
  EXPECT_EQ(r->points[2].stormdate, std::nullopt);

  // The one-position line of the MultiLineString gives no track.
  ASSERT_EQ(r->tracks.size(), 2u);
  EXPECT_EQ(r->tracks[0], (DamageTrack{{{-97.6012, 35.2898}, {-97.5504, 35.3120}, {-97.4811, 35.3467}},
                                       "EF2",
                                       "OUN",
                                       std::nullopt,
                                       8.41,
                                       350.0,
                                       120,
                                       0,
                                       3,
                                       damage_surveys_at("2024-05-07T00:00:00Z")}));
  // A time before 1970 is valid: this one is a day before the epoch, -86400000 ms, so a negative
  // number must not be taken for a missing time.
  EXPECT_EQ(r->tracks[1], (DamageTrack{{{-97.19, 35.51}, {-97.17, 35.52}, {-97.15, 35.53}},
                                       "EF0",
                                       "OUN",
                                       "Brief spin-up",
                                       1.2,
                                       std::nullopt,
                                       75,
                                       1,
                                       0,
                                       damage_surveys_at("1969-12-31T00:00:00Z")}));
}

TEST(DamageSurveyRecords, WholeNumberAndTimeRules) {
  // A usable position is needed in these cases, since a feature without one gives no record to
  // look at.
  const dezova::GeoJsonGeometry point{dezova::GeoPointGeom{{-97.0, 35.0}}, std::nullopt};
  using base::json::Value;
  struct Case {
    Value deaths;
    std::int32_t want;
  } cases[] = {
      {Value::f64(2.9), 2},
      {Value::f64(-2.9), -2},
      {" 7 ", 7},
      {"1e3", 1000},
      {Value::f64(-1e12), std::numeric_limits<std::int32_t>::min()},
      {true, 0},
      {"", 0},
      {"nan", 0},
  };
  for (const auto& c : cases) {
    std::vector<DamagePoint> out;
    const Value props = Value::Object{{"deaths", c.deaths}};
    dezova::parse_damage_point_properties(out, point, &props);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].deaths, c.want) << c.deaths.dump();
  }
  // Beyond the calendar's years is no time; a feature without properties reads as empty.
  std::vector<DamagePoint> out;
  // 2^62 milliseconds is about 146 million years: it fits the integer but no calendar date, so the
  // parser has to check the range before it converts.
  const Value far = Value::Object{{"stormdate", Value::i64(std::int64_t{1} << 62)}};
  dezova::parse_damage_point_properties(out, point, &far);
  // The parser appends to the list, so the record from the call above stays at index 0 and this
  // one becomes index 1.
  dezova::parse_damage_point_properties(out, point, nullptr);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].stormdate, std::nullopt);
  // Sets nothing but the position; the other fields must equal the defaults of a fresh
  // DamagePoint.
  DamagePoint bare;
  bare.lon = -97.0;
  bare.lat = 35.0;
  EXPECT_EQ(out[1], bare);
}

TEST(DamageSurveyRecords, EfRatings) {
  struct Case {
    const char* text;
    // Optional, because 0 is a real rating and must stay apart from a text that holds none.
    std::optional<std::uint8_t> want;
  } cases[] = {
      {"EF0", 0},
      {" EF3 ", 3},
      {"EF5+", 5},
      {"EF2-EF3", 2},
      {"EF6", std::nullopt},
      {"ef2", std::nullopt},
      {"EF", std::nullopt},
      {"EF-1", std::nullopt},
      {"EFU", std::nullopt},
      {"EF0256", std::nullopt},
      {"F3", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(dezova::parse_ef_rating(c.text), c.want) << c.text;
}

}  // namespace
