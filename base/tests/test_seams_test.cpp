/*
 * Exercises the hooks that redirect HTTP requests, the clock and the stall limit for tests. The
 * rewrite variable is the gate: the clock and stall variables count only while it is set as well.
 * The environment, clock, rewrites and limits belong to the whole process, so the tests that
 * change them reset them at the end; otherwise later tests in the same run would inherit them.
 */
#include "base/test_seams.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "base/clock.hpp"
#include "base/http.hpp"
#include "test-support/http_server.hpp"

namespace {

TEST(TestRewrites, OnlyLoopbackHttpTargetsAreTaken) {
  // Seven entries go in and three come out. A non-loopback address, an https target, a host name
  // that merely begins with 127. and an entry without a separator are each dropped without
  // spoiling the rest of the list.
  auto table = base::parse_test_rewrites(
      "https://unidata-nexrad-level2.s3.amazonaws.com=http://127.0.0.1:4567/l2,"
      "https://api.weather.gov/=http://localhost:99,"
      "https://a.example=http://10.0.0.5:80,"
      "https://b.example=https://127.0.0.1:443,"
      "https://c.example=http://127.evil.example:80,"
      "no-separator,"
      "https://d.example=http://[::1]:8080/x");
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].from, "https://unidata-nexrad-level2.s3.amazonaws.com");
  EXPECT_EQ(table[0].to, "http://127.0.0.1:4567/l2");
  // The entry's trailing slash is gone from the source prefix; its target shows that localhost
  // counts as loopback too.
  EXPECT_EQ(table[1].from, "https://api.weather.gov");
  EXPECT_EQ(table[2].to, "http://[::1]:8080/x");
}

TEST(TestClock, NowIsHonouredOnlyWithRewrites) {
  ::unsetenv("GUSTLINE_TEST_REWRITE");
  ::setenv("GUSTLINE_TEST_NOW", "2022-03-17T00:10:00Z", 1);
  // A valid time alone is not enough, because the rewrite variable was unset first.
  EXPECT_FALSE(base::install_test_clock_from_env());

  ::setenv("GUSTLINE_TEST_REWRITE", "https://x.example=http://127.0.0.1:1", 1);
  ASSERT_TRUE(base::install_test_clock_from_env());
  const auto now = base::clock().now();
  const auto want = base::parse_rfc3339("2022-03-17T00:10:00Z").value();
  // The clock may move on from the given time, so the check allows a window of five seconds
  // instead of asking for equality.
  EXPECT_GE(now, want);
  EXPECT_LT(now - want, std::chrono::seconds(5));

  ::setenv("GUSTLINE_TEST_NOW", "not a time", 1);
  // The rewrite variable is still set here, so the refusal comes from the unreadable time alone.
  EXPECT_FALSE(base::install_test_clock_from_env());

  ::unsetenv("GUSTLINE_TEST_NOW");
  ::unsetenv("GUSTLINE_TEST_REWRITE");
  base::set_clock(std::make_shared<base::SystemClock>());
}

TEST(TestRewrites, LoopbackOnlyRefusesWhatNoRewriteCaught) {
  base::set_process_loopback_only(true);
  base::set_process_rewrites({{"https://near.example", "http://127.0.0.1:1"}});
  const base::HttpClient client;
  const auto far = client.get("https://far.example/tiles/1.png?key=s3cret");
  ASSERT_FALSE(far);
  // The expected message ends the URL at its path: the query string, which can carry a key, is
  // left out.
  EXPECT_EQ(far.error(), "'https://far.example/tiles/1.png' is not rewritten to a loopback test server");
  // A rewritten request goes on to the loopback port (closed here, so it fails otherwise).
  const auto near = client.get("https://near.example/tiles/1.png");
  ASSERT_FALSE(near);
  EXPECT_EQ(near.error().find("not rewritten"), std::string::npos) << near.error();
  // An address that is already loopback passes without a rewrite and fails only later, at the
  // connection.
  EXPECT_FALSE(client.get("http://127.0.0.1:1/direct").error().contains("not rewritten"));
  base::set_process_loopback_only(false);
  base::set_process_rewrites({});
}

// GUSTLINE_TEST_STALL_MS sets every client's stall limit, only together with
// the rewrite seam and only when it is a number of milliseconds in range.
TEST(TestStallLimit, HonouredOnlyWithRewritesAndInRange) {
  test_support::FixtureServer server;
  server.route("GET", "/silent", [](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200, {}, "late", std::chrono::hours(1)};
  });
  struct Case {
    const char* value;
    bool rewrite;
    bool applies;
  };
  // Only the first case changes the limit. The others lack the rewrite variable or give zero, a
  // word or too large a number, and the client's own 2500 ms must then stay in force.
  for (const Case c : {Case{"1500", true, true}, Case{"1500", false, false}, Case{"0", true, false},
                       Case{"soon", true, false}, Case{"99999999", true, false}}) {
    SCOPED_TRACE(std::string(c.value) + (c.rewrite ? " with rewrites" : ""));
    ::setenv("GUSTLINE_TEST_STALL_MS", c.value, 1);
    if (c.rewrite) ::setenv("GUSTLINE_TEST_REWRITE", "https://x.example=http://127.0.0.1:1", 1);
    // The variables are read during this call, so they can be unset right after it, before the
    // client is built.
    base::install_test_stall_limit_from_env();
    ::unsetenv("GUSTLINE_TEST_STALL_MS");
    ::unsetenv("GUSTLINE_TEST_REWRITE");
    base::HttpClientOptions options;
    options.stall_timeout = std::chrono::milliseconds(2500);
    const base::HttpClient client(std::move(options));
    base::HttpRequest request;
    request.url = server.base_url() + "/silent";
    // Far above both stall limits, so the request ends by stalling and the error text names the
    // limit that applied.
    request.timeout = std::chrono::seconds(600);
    const auto r = client.send(request);
    // Cleared before the assertions, because a failing ASSERT leaves the test at once and would
    // carry the 1500 ms into later tests.
    base::set_process_stall_timeout(std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().ends_with(c.applies ? "nothing moved for 1500 ms" : "nothing moved for 2500 ms"))
        << r.error();
  }
}

}  // namespace
