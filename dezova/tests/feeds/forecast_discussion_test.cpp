/*
 * Checks how an area forecast discussion is found in three dependent requests: the point names the
 * office, the office's list names the newest product, and the product holds the text. The fixture
 * registers a good reply for all three steps, so a test replaces the reply of the step it is about
 * and leaves the rest working. Besides the good path, the cases pin which error each broken reply
 * leads to and how names taken from one reply are escaped in the next request.
 */
#include "dezova/feeds/forecast_discussion.hpp"

#include <gtest/gtest.h>

#include "dezova/tests/feeds/reports/report_services.hpp"

namespace {

constexpr const char* kForecastDiscussionList = "/products/types/AFD/locations/OUN";
constexpr const char* kForecastDiscussionProduct = "/products/5f2c1e0a-8b7d-4c3e-9a61-2d4b7f0e9c13";

struct Discussion : report_test::Services, ::testing::Test {
  Discussion() {
    // The path holds the coordinates that fetch() passes, rounded to four decimals: 35.22261
    // becomes 35.2226 and -97.43949 becomes -97.4395. Cutting the digits off instead would give
    // -97.4394 and miss this route.
    serve("/points/35.2226,-97.4395", 200, report_test::fixture("afd/points-ktlx.json"),
          "application/ld+json");
    serve(kForecastDiscussionList, 200, report_test::fixture("afd/afd-list-oun.json"), "application/ld+json");
    serve(kForecastDiscussionProduct, 200, report_test::fixture("afd/afd-product.json"),
          "application/ld+json");
  }
  base::Result<dezova::ForecastDiscussion> fetch() {
    return dezova::fetch_area_forecast_discussion(client, 35.22261, -97.43949);
  }
  // Success is turned into a fixed text so that the tables below can list good and bad replies
  // side by side and compare plain strings.
  std::string failure() {
    const auto r = fetch();
    return r ? std::string("(no failure)") : r.error();
  }
};

TEST_F(Discussion, OfficeListThenTheNewestProduct) {
  const auto r = fetch();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->office, "OUN");
  EXPECT_EQ(r->issued, "2026-12-15T05:42:00+00:00");
  // The text is kept as delivered, with its leading line break and CRLF line ends; trimming it
  // would also change the size checked next.
  EXPECT_TRUE(r->text.starts_with("\r\n000\r\nFXUS64 KOUN 150542\r\n")) << r->text;
  EXPECT_EQ(r->text.size(), 475u);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].target, "/points/35.2226,-97.4395");
  EXPECT_EQ(requests[1].target, kForecastDiscussionList);
  EXPECT_EQ(requests[2].target, kForecastDiscussionProduct);
  for (const auto& req : requests) {
    EXPECT_EQ(req.header("accept"), "application/ld+json");
    EXPECT_EQ(req.header("user-agent"), std::string(dezova::kWeatherUserAgent));
  }
}

TEST_F(Discussion, WhereTheOfficeIsFound) {
  // Properties are looked at before the top level, and the search ends at the first "cwa" present,
  // even an unusable one: null in properties fails although the top level holds "OUN", while a 7
  // at the top level does no harm once properties gave a text.
  const std::pair<const char*, const char*> points[] = {
      {R"({"properties":{"gridId":"OUN"},"cwa":"OUN"})",
       "(no failure)"},  // top level when properties lack it
      {R"({"properties":{"cwa":null},"cwa":"OUN"})", "no cwa for point"},  // the first found must be a text
      {R"({"properties":{"cwa":"OUN"},"cwa":7})", "(no failure)"},
      {R"({"cwa":["OUN"]})", "no cwa for point"},
      {R"(["OUN"])", "no cwa for point"},
      {"<html>oops</html>", "no cwa for point"},
  };
  for (auto [doc, expected] : points) {
    serve("/points/35.2226,-97.4395", 200, doc);
    EXPECT_EQ(failure(), expected) << doc;
  }
}

TEST_F(Discussion, ListAndProductFailures) {
  // Only the first list entry counts. In the third row the second entry has a usable id, yet the
  // result is still that nothing was issued; "@id" is no substitute for "id".
  const std::pair<const char*, const char*> lists[] = {
      {R"({"@graph":[]})", "no AFD issued for OUN"},
      {R"({"@graph":[{"@id":"x"}]})", "no AFD issued for OUN"},
      {R"({"@graph":[7,{"id":"5f2c1e0a-8b7d-4c3e-9a61-2d4b7f0e9c13"}]})", "no AFD issued for OUN"},
      {"not json", "no AFD issued for OUN"},
  };
  for (auto [doc, expected] : lists) {
    serve(kForecastDiscussionList, 200, doc);
    EXPECT_EQ(failure(), expected) << doc;
  }
  // The loop above left a broken list behind. Without the good one put back, the product step
  // would never be reached.
  serve(kForecastDiscussionList, 200, report_test::fixture("afd/afd-list-oun.json"));
  const std::pair<const char*, const char*> products[] = {
      {R"({"issuanceTime":"2026-12-15T05:42:00+00:00"})", "AFD product has no text"},
      {R"({"productText":"text"})", "AFD product has no text"},
      {R"({"issuanceTime":null,"productText":7})", "AFD product has no text"},
      {"<html></html>", "AFD product has no text"},
  };
  for (auto [doc, expected] : products) {
    serve(kForecastDiscussionProduct, 200, doc);
    EXPECT_EQ(failure(), expected) << doc;
  }
  // Both keys must be present, as the first two rows above show, but the values may be empty: a
  // time that is a number reads as an empty text, and an empty product text is accepted.
  serve(kForecastDiscussionProduct, 200, R"({"issuanceTime":20261215,"productText":""})");
  const auto numeric = fetch();
  ASSERT_TRUE(numeric) << numeric.error();
  EXPECT_EQ(*numeric, (dezova::ForecastDiscussion{"OUN", "", ""}));

  serve(kForecastDiscussionProduct, 404, R"({"title":"Not Found"})", "application/problem+json");
  EXPECT_EQ(failure(), "HTTP status client error (404 Not Found) for url (https://api.weather.gov" +
                           std::string(kForecastDiscussionProduct) + ")");
}

TEST_F(Discussion, NamesFromTheRepliesStayOnePathSegment) {
  // The office and the product id come from replies and go into the next path, so their slashes,
  // question marks and hash signs must be escaped. Otherwise "OUN/../../x?y" would lead to another
  // path and add a query. Prefix routes answer here because the escaped names differ from the
  // usual ones.
  serve("/points/35.2226,-97.4395", 200, R"({"cwa":"OUN/../../x?y"})");
  server.route_prefix("GET", "/products/types/AFD/locations/", [](const test_support::FixtureRequest&) {
    return report_test::answer(200, R"({"@graph":[{"id":"a/b?c#d"}]})");
  });
  server.route_prefix("GET", "/products/a", [](const test_support::FixtureRequest&) {
    return report_test::answer(200, R"({"issuanceTime":"t","productText":"ok"})");
  });
  const auto r = fetch();
  ASSERT_TRUE(r) << r.error();
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].target, "/products/types/AFD/locations/OUN%2F..%2F..%2Fx%3Fy");
  EXPECT_EQ(requests[2].target, "/products/a%2Fb%3Fc%23d");
}

}  // namespace
