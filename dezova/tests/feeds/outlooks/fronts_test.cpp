/*
 * Checks the decoder of the coded surface analysis bulletin and the download that feeds it. The
 * decoder tests pass short texts together with a fixed present time, because the bulletin gives
 * month, day and hour but no year. The fetch tests play the service in its two steps: a list of
 * products, then the product whose identifier the list gave. They keep failures apart from a
 * bulletin that arrived but holds nothing coded.
 */
#include "dezova/feeds/outlooks/fronts.hpp"

#include <gtest/gtest.h>

#include "dezova/tests/feeds/outlooks/outlook_server.hpp"

namespace {

using namespace std::chrono;
using dezova::FrontKind;
using dezova::GeoPoint;
using outlook_test::outlook_answer;
using outlook_test::outlook_doc;

// Midnight UTC of the day plus the hours, brought to the milliseconds that the decoder's times are
// compared in.
base::SysTime fronts_at(int y, unsigned m, unsigned d, int h = 0) {
  return time_point_cast<milliseconds>(sys_days{year{y} / month{m} / day{d}} + hours{h});
}

// A position is latitude followed by west longitude: 4799 is 47 north, 99 west and is stored
// longitude first as {-99, 47}. The last member of a centre is 1 for a high and 0 for a low. WK
// after WARM is an intensity word and adds no point.
TEST(CodedSurfaceAnalysis, DecodesCentresFrontsAndTheTime) {
  const auto a = dezova::decode_coded_surface_analysis(
      "VALID 061512Z HIGHS 1031 4799 LOWS 1004 3987 COLD 3987 3789 3592 WARM WK 3987 4084",
      fronts_at(2026, 6, 20));
  EXPECT_EQ(a.valid, fronts_at(2026, 6, 15, 12));
  ASSERT_EQ(a.centres.size(), 2u);
  EXPECT_EQ(a.centres[0], (dezova::PressureCentre{{-99, 47}, 1031, 1}));
  EXPECT_EQ(a.centres[1], (dezova::PressureCentre{{-87, 39}, 1004, 0}));
  ASSERT_EQ(a.fronts.size(), 2u);
  EXPECT_EQ(a.fronts[0], (dezova::SurfaceFront{{{-87, 39}, {-89, 37}, {-92, 35}}, FrontKind::Cold}));
  EXPECT_EQ(a.fronts[1], (dezova::SurfaceFront{{{-87, 39}, {-84, 40}}, FrontKind::Warm}));

  // Line breaks are white space like any other.
  const auto b = dezova::decode_coded_surface_analysis(
      "VALID\r\n061512Z\nHIGHS\n1031\n4799\nLOWS\n1004\n3987\nCOLD\n3987\n3789\n3592\nWARM\nWK\n3987\n4084\n",
      fronts_at(2026, 6, 20));
  EXPECT_EQ(b.valid, a.valid);
  EXPECT_EQ(b.centres, a.centres);
  EXPECT_EQ(b.fronts, a.fronts);
}

// The present time is handed in, so the choice of year can be tested on both sides of a new year.
TEST(CodedSurfaceAnalysis, TimesTakeTheYearFromNow) {
  const auto valid = [](const char* token, base::SysTime now) {
    return dezova::decode_coded_surface_analysis(std::string("VALID ") + token, now).valid;
  };
  // On 1 January 2027 the token 123118Z means the evening before, in 2026; taking the current year
  // would put it almost twelve months ahead.
  EXPECT_EQ(valid("123118Z", fronts_at(2027, 1, 1)), fronts_at(2026, 12, 31, 18));
  // Here the bulletin is 18 hours ahead of the present and still keeps the current year, so being
  // later than now is not by itself a reason to step back. The Z may be missing.
  EXPECT_EQ(valid("123118", fronts_at(2026, 12, 31)), fronts_at(2026, 12, 31, 18));
  // An hour beyond the day is held at 23 instead of spoiling the time.
  EXPECT_EQ(valid("061599Z", fronts_at(2026, 6, 16)), fronts_at(2026, 6, 15, 23));
  EXPECT_EQ(valid("061512ZZZ", fronts_at(2026, 6, 16)), fronts_at(2026, 6, 15, 12));
  // The date has to exist in the chosen year: 29 February reads in 2028 and is refused for 2026
  // below.
  EXPECT_EQ(valid("022912Z", fronts_at(2028, 3, 1)), fronts_at(2028, 2, 29, 12));
  // In order: too short, a month 13, 31 April, 29 February of a common year, a Z among the digits,
  // and no digits at all.
  for (const char* bad : {"0615", "131512Z", "043112Z", "022912Z", "06151Z2", "Z"})
    EXPECT_FALSE(valid(bad, fronts_at(2026, 6, 16))) << bad;
  // A later usable time replaces an earlier one; an unusable later one clears it.
  EXPECT_EQ(
      dezova::decode_coded_surface_analysis("VALID 061512Z VALID 061518Z", fronts_at(2026, 6, 16)).valid,
      fronts_at(2026, 6, 15, 18));
  EXPECT_FALSE(
      dezova::decode_coded_surface_analysis("VALID 061512Z VALID 0615", fronts_at(2026, 6, 16)).valid);
  EXPECT_FALSE(dezova::decode_coded_surface_analysis("no keywords at all", fronts_at(2026, 6, 16)).valid);
}

TEST(CodedSurfaceAnalysis, PositionsAndPressuresSkipWhatDoesNotRead) {
  const auto fronts = [](const char* text) {
    return dezova::decode_coded_surface_analysis(text, fronts_at(2026, 6, 1)).fronts;
  };
  // One position is not a line, so no front comes out of it.
  EXPECT_TRUE(fronts("COLD 3987").empty());
  // The repeated 3987 is taken once, which leaves two points and no segment of zero length.
  EXPECT_EQ(fronts("TROF 3987 3987 3789"),
            (std::vector<dezova::SurfaceFront>{{{{-87, 39}, {-89, 37}}, FrontKind::Trough}}));
  // Five digits give the longitude three of them: 47101 is 47 north, 101 west. 9999 has a latitude
  // past the pole, 47181 a longitude past 180, 4799Z a letter and 479 too few digits. Each is
  // skipped without ending the front, so 47101 joins up with 4090.
  EXPECT_EQ(fronts("STNRY 47101 9999 47181 4799Z 479 4090"),
            (std::vector<dezova::SurfaceFront>{{{{-101, 47}, {-90, 40}}, FrontKind::Stationary}}));
  // Several intensity words may follow the keyword in a row.
  EXPECT_EQ(fronts("OCFNT STRG DISS MDT 4090 4191"),
            (std::vector<dezova::SurfaceFront>{{{{-90, 40}, {-91, 41}}, FrontKind::Occluded}}));
  // Intensity words count only directly after the keyword; keywords are upper case.
  EXPECT_EQ(fronts("cold 4090 4191").size(), 0u);
  // A front ends at the next keyword, VALID included.
  EXPECT_EQ(fronts("WARM 4090 4191 VALID 061512Z 4292").at(0).points.size(), 2u);

  const auto centres = [](const char* text) {
    return dezova::decode_coded_surface_analysis(text, fronts_at(2026, 6, 1)).centres;
  };
  // The X breaks the pair, and 1031 is not held over for a later position. 4799 then counts as a
  // new pressure and finds no position after it.
  EXPECT_EQ(centres("HIGHS 1031 X 4799"), (std::vector<dezova::PressureCentre>{}));
  // The same text with one more token completes that pair: pressure 4799 at 45 north, 98 west.
  // Pressures are not checked for being plausible.
  EXPECT_EQ(centres("HIGHS 1031 X 4799 4598"), (std::vector<dezova::PressureCentre>{{{-98, 45}, 4799, 1}}));
  // A sign is allowed in front of a pressure. 99999999999 does not fit an int and is skipped,
  // which leaves 4292 as a pressure without a position.
  EXPECT_EQ(centres("LOWS +998 4090 -5 4191 99999999999 4292"),
            (std::vector<dezova::PressureCentre>{{{-90, 40}, 998, 0}, {{-91, 41}, -5, 0}}));
  // Tokens before any keyword are ignored.
  EXPECT_TRUE(centres("1031 4799").empty());
}

const std::string kFrontsList = "/products/types/COD/locations/SUS";
const std::string kFrontsProduct = "/products/3b1f5f7e-1c42-4f4e-a2c1-0d9e6b7f8a21";

// The list is asked for first and the product second, both with the same headers. No clock is
// passed to the fetch, so the year depends on the day the test runs and only month, day and hour
// are checked.
TEST(CodedSurfaceFrontsFetch, FetchesTheFirstListedBulletin) {
  test_support::FixtureServer server;
  server.route("GET", kFrontsList,
               outlook_answer(200, outlook_doc("cod_list.jsonld"), "application/ld+json"));
  server.route("GET", kFrontsProduct,
               outlook_answer(200, outlook_doc("cod_product.jsonld"), "application/ld+json"));
  auto client = outlook_test::outlook_client(server);
  auto a = dezova::fetch_coded_surface_fronts(client);
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->fronts.size(), 6u);
  EXPECT_EQ(a->centres.size(), 4u);
  ASSERT_TRUE(a->valid);
  // The bulletin's 121515Z: 15 December, 15:00 UTC, of the year the clock gives.
  const year_month_day valid_day{floor<days>(*a->valid)};
  EXPECT_EQ(valid_day.month(), December);
  EXPECT_EQ(valid_day.day(), day{15});
  EXPECT_EQ(*a->valid - sys_days{valid_day}, hours{15});
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].target, kFrontsProduct);
  for (const auto& r : reqs) {
    EXPECT_EQ(r.header("accept"), "application/ld+json");
    EXPECT_EQ(r.header("user-agent"), std::string(dezova::kWeatherUserAgent));
  }
}

// Goes through the fetch from front to back: what is wrong with the list, then with the product. A
// route set again for the same path replaces the earlier answer, which lets one server serve the
// whole sequence.
TEST(CodedSurfaceFrontsFetch, ListAndProductFailures) {
  test_support::FixtureServer server;
  auto client = outlook_test::outlook_client(server);
  struct Case {
    std::string list;
    std::string error;
  };
  const Case lists[] = {
      {R"({"@graph":[]})", "no coded surface analysis available"},
      {R"({"@graph":[{"id":42}]})", "no coded surface analysis available"},
      {R"({"graph":[{"id":"abc"}]})", "no coded surface analysis available"},
      // Identifiers from the reply become a path segment only when they are plain.
      {R"({"@graph":[{"id":"../alerts/active"}]})", "no coded surface analysis available"},
      {R"({"@graph":[{"id":"abc?x=1"}]})", "no coded surface analysis available"},
      {R"({"@graph":[{"id":""}]})", "no coded surface analysis available"},
  };
  for (const auto& c : lists) {
    server.route("GET", kFrontsList, outlook_answer(200, c.list, "application/ld+json"));
    // Cleared for each list, so that the count of 1 below proves that no product was asked for
    // after a bad identifier.
    server.clear_requests();
    auto a = dezova::fetch_coded_surface_fronts(client);
    ASSERT_FALSE(a) << c.list;
    EXPECT_EQ(a.error(), c.error) << c.list;
    EXPECT_EQ(server.request_count(), 1u) << c.list;
  }
  // The page arrives with status 200, so it is the JSON reader and not the status check that
  // refuses it.
  server.route("GET", kFrontsList, outlook_answer(200, outlook_doc("html_error.html")));
  auto html = dezova::fetch_coded_surface_fronts(client);
  ASSERT_FALSE(html);
  EXPECT_NE(html.error().find("parse error"), std::string::npos) << html.error();
  server.route("GET", kFrontsList, outlook_answer(503, "<html>busy</html>"));
  auto busy = dezova::fetch_coded_surface_fronts(client);
  ASSERT_FALSE(busy);
  EXPECT_NE(busy.error().find("503 Service Unavailable"), std::string::npos) << busy.error();

  // Letters of both cases, digits, hyphen and underscore are accepted in an identifier.
  server.route("GET", kFrontsList,
               outlook_answer(200, R"({"@graph":[{"id":"ABC-123_x"}]})", "application/ld+json"));
  const std::pair<std::string, std::string> products[] = {
      {R"({"productText":null})", "coded surface analysis has no text"},
      {R"({"productText":17})", "coded surface analysis has no text"},
      {R"({})", "coded surface analysis has no text"},
      {R"(["productText"])", "coded surface analysis has no text"},
  };
  for (const auto& [body, error] : products) {
    server.route("GET", "/products/ABC-123_x", outlook_answer(200, body, "application/ld+json"));
    auto a = dezova::fetch_coded_surface_fronts(client);
    ASSERT_FALSE(a) << body;
    EXPECT_EQ(a.error(), error) << body;
  }
  // Text without a keyword is a success with an empty analysis, unlike a reply whose text is
  // missing or is no string.
  server.route("GET", "/products/ABC-123_x", outlook_answer(200, R"({"productText":"nothing coded"})"));
  auto empty = dezova::fetch_coded_surface_fronts(client);
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty->fronts.empty());
  EXPECT_FALSE(empty->valid);
  server.route("GET", "/products/ABC-123_x", outlook_answer(404, R"({"title":"Not Found"})"));
  EXPECT_FALSE(dezova::fetch_coded_surface_fronts(client));
}

}  // namespace
