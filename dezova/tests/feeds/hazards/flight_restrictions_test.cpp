/*
 * Runs fetch_temporary_flight_restrictions against a loopback server that plays the restriction
 * service, then checks the helpers beneath it without a server. A call first fetches the JSON
 * list, then asks for one XML detail per new entry in list order, and returns the areas together
 * with a count of entries left for a later call. The fixture's SetUp registers three readable
 * details and two failing ones; single tests replace those routes. Request order is part of what
 * is checked, so the server's request log is state the tests share with the fetch and clear
 * between calls.
 */
#include "dezova/feeds/aviation/flight_restrictions.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "base/json_value.hpp"
#include "dezova/tests/feeds/hazards/hazard_server.hpp"

namespace {

using dezova::TfrListEntry;
using hazard_test::hazard_answer;
using test_support::FixtureRequest;

// Great-circle distance in km on the restriction service's sphere.
double km_between(double lon1, double lat1, double lon2, double lat2) {
  // Haversine formula. The ring test compares distances to within 1e-9 km, so this radius has to
  // agree with the one the rings are built with; another common Earth radius would fail that test.
  constexpr double r = 6371.0088, rad = 3.14159265358979323846 / 180;
  const double a =
      std::pow(std::sin((lat2 - lat1) * rad / 2), 2) +
      std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::pow(std::sin((lon2 - lon1) * rad / 2), 2);
  return 2 * r * std::asin(std::sqrt(a));
}

// Adds the list and detail routes to the server and client that ServiceTest owns, so each test
// starts with fresh routes and an empty request log.
class FlightRestrictions : public hazard_test::ServiceTest {
 protected:
  void SetUp() override {
    server.route("GET", "/tfrapi/exportTfrList", [](const FixtureRequest&) {
      return hazard_answer(200, hazard_test::hazard_doc("tfr_list.json"), "application/json");
    });
    // The handlers capture the name as a pointer by value. It points to a string literal, so it
    // stays valid after the loop has ended.
    for (const char* name : {"detail_4_1234.xml", "detail_6_5678.xml", "detail_5_0001.xml"})
      server.route("GET", std::string("/download/") + name, [name](const FixtureRequest&) {
        return hazard_answer(200, hazard_test::hazard_doc(name), "text/xml");
      });
    // An entry whose detail is refused by status.
    server.route("GET", "/download/detail_3_3333.xml", [](const FixtureRequest&) {
      return hazard_answer(404, hazard_test::hazard_doc("tfr_error.html"), "text/html");
    });
    // The same error page under status 200: the status alone does not show the failure, so the
    // body has to be judged.
    server.route("GET", "/download/detail_2_2222.xml", [](const FixtureRequest&) {
      return hazard_answer(200, hazard_test::hazard_doc("tfr_error.html"), "text/html");
    });
  }
  // Gives the detail file names in the order they were asked for. The prefix "/download/" has 10
  // characters, hence substr(10); the list request does not match it and drops out.
  std::vector<std::string> detail_requests() const {
    std::vector<std::string> out;
    for (const auto& r : server.requests())
      if (r.path.starts_with("/download/")) out.push_back(r.path.substr(10));
    return out;
  }
};

TEST_F(FlightRestrictions, AreasOfTheListAndItsDetails) {
  const auto r = dezova::fetch_temporary_flight_restrictions(client, {}, 25);
  ASSERT_TRUE(r) << r.error();
  // Entries whose detail failed are not counted as left: two of the five fail here and the count
  // is still 0.
  EXPECT_EQ(r->left, 0u);
  EXPECT_EQ(detail_requests(),
            (std::vector<std::string>{"detail_4_1234.xml", "detail_6_5678.xml", "detail_5_0001.xml",
                                      "detail_3_3333.xml", "detail_2_2222.xml"}));
  // Covers the list request as well as the details, since the whole log is walked.
  for (const auto& req : server.requests())
    EXPECT_EQ(req.header("user-agent").value_or(""), dezova::kWeatherUserAgent);
  // The two details that came back as error pages give no area.
  ASSERT_EQ(r->areas.size(), 3u);

  const auto& vip = r->areas[0];
  EXPECT_EQ(vip.notam_id, "4/1234");
  EXPECT_EQ(vip.feature.kind, dezova::FeatureKind::Tfr);
  EXPECT_EQ(vip.feature.title, "TFR 4/1234 \u2014 VIP");
  EXPECT_EQ(vip.feature.detail,
            "WASHINGTON, DC, Thursday, December 17, 2026 Local\n1200 ft to 17999 ft\n"
            "Effective 2026-12-17T14:00:00 to 2026-12-17T22:00:00\n\nNOTAM 4/1234");
  EXPECT_EQ(vip.feature.fill, (dezova::Rgba{230, 60, 60, 40}));
  EXPECT_EQ(vip.feature.stroke, (dezova::Rgba{230, 60, 60, 230}));
  // The vertex without a hemisphere and the one after the merged area are left out.
  EXPECT_EQ(
      vip.feature.rings,
      (dezova::Polygon{{{-77.15, 38.91666667}, {-76.9, 38.91666667}, {-76.9, 38.75}, {-77.15, 38.75}}}));

  const auto& circle = r->areas[1];
  EXPECT_EQ(circle.feature.fill, (dezova::Rgba{235, 120, 40, 40}));
  EXPECT_EQ(circle.feature.detail,
            "5NM E QUANTICO, VA, Wednesday, December 16, 2026 through Friday, December 18, 2026 UTC\n"
            "Surface to 3000 ft\nEffective 2026-12-16T12:00:00 to 2026-12-18T23:59:00\n\nNOTAM 6/5678");
  ASSERT_EQ(circle.feature.rings.size(), 1u);
  const auto& ring = circle.feature.rings[0];
  // 60 steps around the circle plus the closing point, which repeats the first.
  ASSERT_EQ(ring.size(), 61u);
  // 5.556 km is 3 nautical miles of 1.852 km. The "5NM" in the detail text belongs to the place
  // description, not to the radius.
  for (const auto& [lon, lat] : ring) EXPECT_NEAR(km_between(-77, 38, lon, lat), 5.556, 1e-9);
  EXPECT_NEAR(ring.front().first, ring.back().first, 1e-12);
  EXPECT_NEAR(ring.front().second, ring.back().second, 1e-12);
  EXPECT_NEAR(ring.front().first, -77.0, 1e-12);  // bearing 0: due north
  EXPECT_GT(ring.front().second, 38.0);

  // Two readable vertices make no area: the empty feature, written down so
  // the restriction is not asked for again.
  dezova::TfrArea empty{"5/0001", {}};
  // Apart from the identifier only the kind is set. The comparison therefore also shows that
  // title, detail, colours and rings keep their defaults.
  empty.feature.kind = dezova::FeatureKind::Tfr;
  EXPECT_EQ(r->areas[2], empty);
}

TEST_F(FlightRestrictions, FailedDetailsAreAskedAgainKnownOnesAreNot) {
  auto first = dezova::fetch_temporary_flight_restrictions(client, {}, 25);
  ASSERT_TRUE(first) << first.error();
  // Identifiers are handed back in the list's form, "4/1234", not as file names. The empty area
  // 5/0001 is among them, which is what keeps its unreadable detail from being fetched again.
  std::vector<std::string> known;
  for (const auto& a : first->areas) known.push_back(a.notam_id);
  // Without this the five requests of the first call would still be in the log checked below.
  server.clear_requests();
  const auto second = dezova::fetch_temporary_flight_restrictions(client, known, 25);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(detail_requests(), (std::vector<std::string>{"detail_3_3333.xml", "detail_2_2222.xml"}));
  EXPECT_TRUE(second->areas.empty());
  EXPECT_EQ(second->left, 0u);
}

TEST_F(FlightRestrictions, LimitOfDetailsPerCall) {
  base::json::Value::Array list;
  // Identifiers 6/0000 to 6/0030, one of which the call below names as known.
  for (int i = 0; i < 31; ++i)
    list.emplace_back(base::json::Value::Object{{"notam_id", fmt::format("6/{:04}", i)}, {"type", "HAZARDS"}});
  const std::string list_text = base::json::Value(std::move(list)).dump();
  // Takes the place of the list route from SetUp. The text is captured by reference and must
  // outlive the fetch below.
  server.route("GET", "/tfrapi/exportTfrList",
               [&](const FixtureRequest&) { return hazard_answer(200, list_text, "application/json"); });
  // One document answers for every identifier, so the identifiers in the result can only come from
  // the list.
  server.route_prefix("GET", "/download/", [](const FixtureRequest&) {
    return hazard_answer(200, hazard_test::hazard_doc("detail_6_5678.xml"), "text/xml");
  });
  // "9/9999" is known but not in the list; it must not change the counts.
  const auto r = dezova::fetch_temporary_flight_restrictions(client, {"6/0003", "9/9999"}, 25);
  ASSERT_TRUE(r) << r.error();
  // 30 new entries: the first 25 in list order, the known one neither asked nor left.
  EXPECT_EQ(r->left, 5u);
  const auto asked = detail_requests();
  ASSERT_EQ(asked.size(), 25u);
  EXPECT_EQ(asked.front(), "detail_6_0000.xml");
  // Index 3 would be 6/0003, but that one is known, so the following entry moves up. For the same
  // reason the 25th request is 6/0025 and not 6/0024.
  EXPECT_EQ(asked[3], "detail_6_0004.xml");
  EXPECT_EQ(asked.back(), "detail_6_0025.xml");
  ASSERT_EQ(r->areas.size(), 25u);
  // The served document is that of 6/5678; the area still carries its list entry's identifier.
  EXPECT_EQ(r->areas[3].notam_id, "6/0004");
}

TEST_F(FlightRestrictions, ListFailures) {
  struct Case {
    int status;
    std::string body;
    std::string error_start;
  } cases[] = {
      {500, hazard_test::hazard_doc("tfr_error.html"), "HTTP status server error (500"},
      {200, hazard_test::hazard_doc("tfr_error.html"), "not valid JSON"},
      {200, R"({"notam_id":"4/1234"})", "TFR list is not an array"},
  };
  for (const auto& c : cases) {
    server.clear_requests();
    // Each case replaces the route of the case before. The HTML body goes out under the default
    // GeoJSON content type, so its error must come from parsing the body.
    server.route("GET", "/tfrapi/exportTfrList",
                 [&c](const FixtureRequest&) { return hazard_answer(c.status, c.body); });
    const auto r = dezova::fetch_temporary_flight_restrictions(client, {}, 25);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with(c.error_start)) << r.error();
    // A list that cannot be read ends the call before a detail is requested.
    EXPECT_TRUE(detail_requests().empty());
  }
}

TEST(FlightRestrictionHelpers, ListEntries) {
  const auto list = base::json::parse_document(R"([
    {"notam_id":null},{"notam_id":12345},{"notam_id":""},"x",
    {"notam_id":"1/0001"},
    {"notam_id":"1/0002","type":3,"description":"d","state":["TX"]}])");
  ASSERT_TRUE(list);
  // The cursor points into the parsed list, which therefore has to outlive it.
  dezova::TfrListCursor cursor{&*list, 0};
  EXPECT_EQ(dezova::next_tfr_list_entry(cursor), (TfrListEntry{"1/0001", "", "", ""}));
  // Null, a number, an empty text and a bare string (indexes 0 to 3) are skipped; index 4 is taken
  // and the cursor stands behind it.
  EXPECT_EQ(cursor.next, 5u);
  // A type or state that is not text reads as empty and does not cost the entry.
  EXPECT_EQ(dezova::next_tfr_list_entry(cursor), (TfrListEntry{"1/0002", "", "d", ""}));
  EXPECT_EQ(dezova::next_tfr_list_entry(cursor), std::nullopt);
}

TEST(FlightRestrictionHelpers, ElementTexts) {
  // One element per rule: a tag with an attribute is not matched, text is trimmed, an element
  // without its end tag gives nothing, and the first of two equal tags wins even when empty.
  const std::string_view doc = "<a x=\"1\">no</a><b>  spaced \n</b><c>open only<d></d><d>second</d>";
  EXPECT_EQ(dezova::xml_tag_text(doc, "a"), std::nullopt);
  EXPECT_EQ(dezova::xml_tag_text(doc, "b"), "spaced");
  EXPECT_EQ(dezova::xml_tag_text(doc, "c"), std::nullopt);
  EXPECT_EQ(dezova::xml_tag_text(doc, "d"), "");
}

TEST(FlightRestrictionHelpers, Coordinates) {
  // A capital hemisphere letter must directly follow the number. South and west negate, outer
  // blanks are ignored, an inner blank is not. The last case ends in a two-byte UTF-8 letter that
  // merely resembles N.
  struct Case {
    const char* text;
    std::optional<double> want;
  } cases[] = {
      {"38.5N", 38.5},          {"077.25W", -77.25},
      {" 12S ", -12.0},         {"-10E", -10.0},
      {"38.5n", std::nullopt},  {"N", std::nullopt},
      {"", std::nullopt},       {"38.5", std::nullopt},
      {"38.5 N", std::nullopt}, {"38.5\xC3\x91", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(dezova::parse_tfr_coordinate(c.text), c.want) << c.text;
}

TEST(FlightRestrictionHelpers, CircleRings) {
  // 9.26 km is 5 nautical miles, or 5/60 = 0.0833 degree of arc. Point 0 lies north and point 15
  // of 60, a quarter turn on, lies east.
  const auto ring = dezova::tfr_circle_ring(9.26, 0, 0, 0, 60);
  ASSERT_EQ(ring.size(), 61u);
  EXPECT_NEAR(ring[0].first, 0.0, 1e-12);
  EXPECT_NEAR(ring[0].second, 0.0833, 1e-4);
  EXPECT_NEAR(ring[15].first, 0.0833, 1e-4);
  EXPECT_NEAR(ring[15].second, 0.0, 1e-12);
  // Longitudes are not wrapped at the antimeridian.
  EXPECT_GT(dezova::tfr_circle_ring(20, 0, 179.95, 15, 15).at(0).first, 180.0);
  // A zero radius puts each point exactly on the centre. The centre is passed latitude first,
  // while the points hold longitude first.
  for (const auto& p : dezova::tfr_circle_ring(0, 38, -77, 0, 60)) EXPECT_EQ(p, (dezova::GeoPoint{-77, 38}));
}

TEST(FlightRestrictionHelpers, ColoursAltitudesAndAddresses) {
  // The smallest detail used here that still yields an area, so colours and texts can be read from
  // it.
  const std::string circle =
      "<Avx><geoLat>1N</geoLat><geoLong>1E</geoLong><valRadiusArc>1</valRadiusArc></Avx>";
  // Types match by exact spelling: "Security" gets the same fill as an empty type, not the one of
  // "SECURITY".
  struct Case {
    const char* type;
    dezova::Rgba fill;
  } cases[] = {{"SECURITY", {230, 60, 60, 40}},
               {"Security", {190, 130, 90, 40}},
               {"SPACE OPERATIONS", {200, 60, 200, 40}},
               {"AIR SHOWS/SPORTS", {240, 170, 60, 40}},
               {"UAS PUBLIC GATHERING", {240, 170, 60, 40}},
               {"", {190, 130, 90, 40}}};
  for (const auto& c : cases)
    EXPECT_EQ(dezova::tfr_area_from_detail({"1/1", c.type, "", ""}, circle).feature.fill, c.fill) << c.type;
  const auto band = [&](const char* lo, const char* hi) {
    return dezova::tfr_area_from_detail(
               {"1/1", "", "D", ""},
               circle +
                   fmt::format("<valDistVerLower>{}</valDistVerLower><valDistVerUpper>{}</valDistVerUpper>",
                               lo, hi))
        .feature.detail;
  };
  EXPECT_EQ(band("0", "3000"), "D\nSurface to 3000 ft\n\nNOTAM 1/1");
  EXPECT_EQ(band("1200", "3000"), "D\n1200 ft to 3000 ft\n\nNOTAM 1/1");
  // A lower limit below zero reads as the surface, and 99.5 rounds to 100.
  EXPECT_EQ(band("-5", "99.5"), "D\nSurface to 100 ft\n\nNOTAM 1/1");
  // An upper limit that is no number drops the whole altitude line, the readable lower limit
  // included.
  EXPECT_EQ(band("0", "UNL"), "D\n\nNOTAM 1/1");
  // The identifier names a file and nothing else.
  EXPECT_EQ(dezova::tfr_detail_path("4/1234"), "/download/detail_4_1234.xml");
  // The slash turns into an underscore, and "?", "=" and "#" are percent-encoded, so an identifier
  // cannot start a query or fragment or add a path segment.
  EXPECT_EQ(dezova::tfr_detail_path("4/12?x=../1#"), "/download/detail_4_12%3Fx%3D.._1%23.xml");
}

}  // namespace
