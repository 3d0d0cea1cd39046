/*
 * Checks how river gauges are requested, parsed and put in order of flood severity. The fixture
 * tests send fetch_river_gauges through a client whose rewrite leads to a loopback server, then
 * look at both the returned gauges and the query that arrived. The plain test hands text straight
 * to read_river_gauges and river_flood_category, so the category words and the size limit are
 * tested without a network.
 */
#include "dezova/feeds/river/river.hpp"

#include <gtest/gtest.h>

#include "base/http.hpp"
#include "base/json_value.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"

namespace {

using dezova::FloodCategory;
using test_support::FixtureRequest;
using test_support::FixtureResponse;

// The server is declared before the client because members are initialised in declaration order,
// and options() needs nwps.base_url() while the client is being built.
struct RiverService : ::testing::Test {
  test_support::FixtureServer nwps;
  base::HttpClient client{options()};
  base::HttpClientOptions options() const {
    base::HttpClientOptions o;
    // The rewrite swaps the public service address for the loopback one, so the code under test
    // keeps building its normal URLs.
    o.rewrites = {{std::string(dezova::service::kWaterPrediction), nwps.base_url()}};
    return o;
  }
};

TEST_F(RiverService, GaugesMostSevereFirstInReplyOrder) {
  nwps.file("/nwps/v1/gauges", test_support::source_fixture("dezova/tests/fixtures/river/gauges.json"));
  // The corners go in as south, west, north, east, while the query puts x before y: 30 becomes
  // bbox.ymin and -100 becomes bbox.xmin.
  const auto r = dezova::fetch_river_gauges(client, 30, -100, 40, -90);
  ASSERT_TRUE(r) << r.error();
  std::vector<std::string> lids;
  for (const auto& g : *r) lids.push_back(g.lid);
  // A text latitude and a bare string are dropped; the sort is stable.
  EXPECT_EQ(lids, (std::vector<std::string>{"MAJO2", "OKCO2", "NRMO2", "PRPO2", "ARCO2"}));
  EXPECT_EQ((*r)[1], (dezova::RiverGauge{17.84, 18.9, "OKCO2", "North Canadian River at Oklahoma City",
                                         35.4547, -97.5303, FloodCategory::Minor, FloodCategory::Moderate}));
  // -999 and -900 are no values, -899.5 is; a capital letter is another word.
  EXPECT_EQ((*r)[2].observed_primary, 4.12);
  EXPECT_FALSE((*r)[2].forecast_primary);
  EXPECT_EQ((*r)[2].forecast_category, FloodCategory::Other);
  EXPECT_EQ((*r)[3].observed_primary, -899.5);
  EXPECT_FALSE((*r)[3].forecast_primary);
  EXPECT_EQ((*r)[3].observed_category, FloodCategory::Other);
  EXPECT_EQ((*r)[3].forecast_category, FloodCategory::Action);
  // No status at all: still listed, nothing known.
  EXPECT_EQ((*r)[4].observed_category, FloodCategory::Other);
  EXPECT_FALSE((*r)[4].observed_primary);
  EXPECT_EQ((*r)[0].forecast_category, FloodCategory::Other);

  // Stops the test here if nothing was sent, since the next check indexes the first request.
  ASSERT_EQ(nwps.request_count(), 1u);
  EXPECT_EQ(nwps.requests()[0].query_params(), (test_support::Pairs{{"bbox.xmin", "-100"},
                                                                    {"bbox.ymin", "30"},
                                                                    {"bbox.xmax", "-90"},
                                                                    {"bbox.ymax", "40"},
                                                                    {"srid", "EPSG_4326"}}));
}

TEST(RiverGauges, CategoriesAndTheCap) {
  const std::pair<const char*, FloodCategory> cases[] = {
      {R"({"floodCategory":"major"})", FloodCategory::Major},
      {R"({"floodCategory":"moderate"})", FloodCategory::Moderate},
      {R"({"floodCategory":"minor"})", FloodCategory::Minor},
      {R"({"floodCategory":"action"})", FloodCategory::Action},
      {R"({"floodCategory":"no_flooding"})", FloodCategory::NoFlooding},
      {R"({"floodCategory":"Major"})", FloodCategory::Other},
      {R"({"floodCategory":"no flooding"})", FloodCategory::Other},
      {R"({"floodCategory":3})", FloodCategory::Other},
      {R"("major")", FloodCategory::Other},
  };
  for (auto [text, category] : cases) {
    const auto v = base::json::parse_document(text);
    ASSERT_TRUE(v) << text;
    EXPECT_EQ(dezova::river_flood_category(&*v), category) << text;
  }
  // A null pointer stands for a status that is absent and gives Other, the same answer as an
  // unknown word.
  EXPECT_EQ(dezova::river_flood_category(nullptr), FloodCategory::Other);

  // 350 gauges, every 35th in major flood: 300 kept, the ten major ones first.
  std::string text = "{\"gauges\":[";
  // Multiples of 35 below 350 run from 0 to 315, which makes ten major gauges spread through the
  // reply.
  for (int i = 0; i < 350; ++i)
    text += fmt::format(
        "{}{{\"lid\":\"G{}\",\"latitude\":35,\"longitude\":-97,\"status\":{{\"observed\":{{"
        "\"floodCategory\":\"{}\"}}}}}}",
        i ? "," : "", i, i % 35 == 0 ? "major" : "no_flooding");
  const auto gauges = dezova::read_river_gauges(text + "]}");
  ASSERT_EQ(gauges.size(), 300u);
  // G315 lies beyond the first 300 entries of the reply, so finding it here proves that sorting
  // comes before the cut.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(gauges[i].lid, fmt::format("G{}", i * 35));
  // G0 already stands among the major gauges, so G1 is the first of the rest in reply order.
  EXPECT_EQ(gauges[10].lid, "G1");
  // A wrong member type, a bare array, broken JSON and a missing member give an empty list; this
  // function reports no reason.
  for (const char* body : {"{\"gauges\":{}}", "[]", "oops", "{}"})
    EXPECT_TRUE(dezova::read_river_gauges(body).empty());
}

TEST_F(RiverService, FailuresOfTheExchange) {
  nwps.route("GET", "/nwps/v1/gauges", [](const FixtureRequest&) {
    return FixtureResponse{
        404, {{"Content-Type", "application/json"}}, R"({"code":5,"message":"Not Found"})"};
  });
  auto r = dezova::fetch_river_gauges(client, 30, -100, 40, -90);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("404"), std::string::npos) << r.error();
  // The page opens with a newline, so recognising HTML has to get past leading white space.
  nwps.file("/nwps/v1/gauges", "\n<html><body><h1>502 Bad Gateway</h1></body></html>");
  r = dezova::fetch_river_gauges(client, 30, -100, 40, -90);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "the river gauge service answered with an HTML page instead of data");
}

}  // namespace
