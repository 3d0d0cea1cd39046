// --headless-spotters through the executable against a loopback Spotter Network.

#include <gtest/gtest.h>

#include "app/tests/headless/feed_jobs_fixtures.hpp"
#include "dezova/feeds/feed.hpp"

namespace {

using feed_jobs::last_line;
using feed_jobs::lines_of;
using test_support::FixtureRequest;
using test_support::FixtureResponse;

struct SpottersJob : ::testing::Test {
  test_support::FixtureServer network;
  test_support::ProgramResult run(const std::vector<std::string>& args) {
    return feed_jobs::run_job(args, "2026-12-15T06:00:00Z",
                              {{std::string(dezova::service::kSpotterNetwork), &network}});
  }
};

TEST_F(SpottersJob, ListsTheFirstFiveWithinRangeAndCountsThemAll) {
  network.file("/feeds/gr.txt", feed_jobs::fixture("reports/gr.txt"));
  const auto r = run({"--headless-spotters", "ktlx"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Seven spotters read; Casey Dunn in Dallas is 288 km out. Harper Ivy (131 km,
  // moving) is sixth within range: counted, not listed.
  EXPECT_EQ(lines_of(r.out),
            (std::vector<std::string>{
                "  Alex Rivera @ 35.22,-97.44 \u2014 Norman storm intercept (3 min ago), heading 270\u00b0",
                "  Brook Chen @ 35.47,-97.52 \u2014 OKC metro, stationary (12 min ago)",
                "  Dana Ellis @ 35.87,-97.01 \u2014 Guthrie, heading north (30 min ago), heading 0\u00b0",
                "  Evan Ford @ 36.12,-97.06 \u2014 Stillwater (0 min ago)",
                "  Gale Hill @ 34.90,-98.00 \u2014 Chickasha (60 min ago), heading 180\u00b0",
                "Spotter Network: 7 total, 6 within 230 km of ktlx (4 moving)",
            }));
  ASSERT_EQ(network.request_count(), 1u);
  EXPECT_EQ(network.requests()[0].target, "/feeds/gr.txt");
  EXPECT_EQ(r.out.find('@' + std::string("example")), std::string::npos);
}

TEST_F(SpottersJob, TheRangeEdgeAndAnAddressLeftInTheFeed) {
  // 229.9 and 230.1 km due north of KTLX; a report ten and a half minutes ahead of the clock (half a
  // minute of slack for a slow start: the job's clock runs from the fixed instant);
  // an address far outside the range still fails the job, after the report.
  network.file("/feeds/gr.txt",
               "Title: Spotter Network Positions\n"
               "Object: 37.40093824,-97.27780151367188\n"
               "Icon: 0,0,000,1,6,\"Edge In\\n2026-12-15 06:10:30 UTC\\nnorth edge\"\n"
               "End:\n"
               "Object: 37.40273688,-97.27780151367188\n"
               "Icon: 0,0,000,1,6,\"Edge Out\\n2026-12-15 05:10:00 UTC\\njust beyond\"\n"
               "Icon: 0,0,010,2,1\n"
               "End:\n"
               "Object: 47.6062,-122.3321\n"
               "Icon: 0,0,000,1,6,\"Far Away\\n2026-12-15 05:10:00 UTC\\ncontact chaser@example.com\"\n"
               "End:\n");
  const auto r = run({"--headless-spotters"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{
                                 "  Edge In @ 37.40,-97.28 \u2014 north edge (-10 min ago)",
                                 "Spotter Network: 3 total, 1 within 230 km of KTLX (0 moving)",
                             }));
  EXPECT_EQ(last_line(r.err), "headless spotters failed: email leaked into parsed spotters");
}

TEST_F(SpottersJob, AnEmptyFeedAndTheFailures) {
  // The network's error page at 200 reads as a feed without spotters.
  network.file("/feeds/gr.txt", "<html><head><title>Maintenance</title></head><body>Back soon</body></html>");
  auto r = run({"--headless-spotters", "KTLX"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Spotter Network: 0 total, 0 within 230 km of KTLX (0 moving)\n");

  network.route("GET", "/feeds/gr.txt", [](const FixtureRequest&) {
    return FixtureResponse{500, {{"Content-Type", "text/html"}}, "<html>Internal Server Error</html>"};
  });
  r = run({"--headless-spotters", "KTLX"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(last_line(r.err),
            "headless spotters failed: HTTP status server error (500 Internal Server Error) for url "
            "(https://www.spotternetwork.org/feeds/gr.txt)");

  network.clear_requests();
  r = run({"--headless-spotters", "--KTLX"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(last_line(r.err), "--headless-spotters: unknown option --KTLX (--headless-spotters takes no options)");
  EXPECT_EQ(network.request_count(), 0u);
}

}  // namespace
