// The alert snapshot upload against a loopback push service.

#include "app/tasks/snapshot_push.hpp"

#include <gtest/gtest.h>

#include "base/http.hpp"
#include "test-support/http_server.hpp"
#include "test-support/log_capture.hpp"

namespace {

using test_support::FixtureRequest;
using test_support::FixtureResponse;

// Sends snapshots to a loopback service that stands in for the real push address by a rewrite in
// the HTTP client. The push function returns nothing, so the tests judge it by the requests that
// arrived and by the warnings in the log.
class SnapshotPush : public ::testing::Test {
 protected:
  test_support::FixtureServer push_service;
  // Read by the route handler at each request, so a test can change the answer between two pushes.
  int status = 200;
  std::shared_ptr<const base::HttpClient> client;

  void SetUp() override {
    push_service.route_prefix("PUT", "/", [this](const FixtureRequest&) {
      return FixtureResponse{
          status, {{"Content-Type", "application/json"}}, R"({"id":"x1","event":"message"})"};
    });
    base::HttpClientOptions o;
    o.user_agent = "gustline-shared";
    o.rewrites = {{std::string(gustline::kNtfyService), push_service.base_url()}};
    client = std::make_shared<const base::HttpClient>(o);
  }
  gustline::AlertSnapshotPush push(std::string topic, std::string title) {
    // The length is given because the bytes end in two zeros, at which a plain literal would be
    // cut: the 8 bytes of the PNG signature and the zeros make 10.
    return {std::move(topic), std::move(title), std::string("\x89PNG\r\n\x1a\n\0\0", 10), client};
  }
};

TEST_F(SnapshotPush, PutsThePictureWithTitleAndFileName) {
  test_support::LogCapture log;
  gustline::push_alert_snapshot(push("storm-alerts", "‼ Tornado Warning for Home"));
  ASSERT_EQ(push_service.request_count(), 1u);
  const auto r = push_service.requests().front();
  EXPECT_EQ(r.method, "PUT");
  EXPECT_EQ(r.target, "/storm-alerts");
  EXPECT_EQ(r.header("title"), "‼ Tornado Warning for Home");
  EXPECT_EQ(r.header("filename"), "radar.png");
  EXPECT_EQ(r.header("user-agent"), "gustline-shared");
  EXPECT_EQ(r.body, std::string("\x89PNG\r\n\x1a\n\0\0", 10));
  // A refusal from the service (a reserved topic) is not reported.
  status = 403;
  gustline::push_alert_snapshot(push("reserved", "t"));
  EXPECT_EQ(push_service.request_count(), 2u);
  EXPECT_EQ(log.count("ntfy snapshot push failed"), 0u);
}

TEST_F(SnapshotPush, TheTopicStaysOnePathSegment) {
  gustline::push_alert_snapshot(push("../v1/account?x=1 #y", "t"));
  ASSERT_EQ(push_service.request_count(), 1u);
  // The slashes become %2F, so ".." is no path segment of its own and cannot climb. The encoded ?
  // and # cannot start a query or a fragment.
  EXPECT_EQ(push_service.requests().front().target, "/..%2Fv1%2Faccount%3Fx%3D1%20%23y");
  EXPECT_EQ(gustline::snapshot_push_url("a/b"), std::string(gustline::kNtfyService) + "/a%2Fb");
}

TEST_F(SnapshotPush, TitlesThatCouldAddHeadersAndUnreachableServicesAreLogged) {
  test_support::LogCapture log;
  for (const std::string& title :
       {std::string("Warning\r\nX-Injected: 1"), std::string("line\nbreak"), std::string("nul\0byte", 8)})
    gustline::push_alert_snapshot(push("t", title));
  EXPECT_EQ(push_service.request_count(), 0u);  // refused before anything was sent
  EXPECT_EQ(log.count("ntfy snapshot push failed: the title holds a line break or NUL"), 3u);

  base::HttpClientOptions o;
  o.rewrites = {{std::string(gustline::kNtfyService), "http://127.0.0.1:9"}};
  auto down = push("t", "t");
  down.client = std::make_shared<const base::HttpClient>(o);
  gustline::push_alert_snapshot(std::move(down));
  // The same capture has run since the start of the test: three refused titles and this failed
  // connection make four.
  EXPECT_EQ(log.count("WARN  gustline::app] ntfy snapshot push failed: "), 4u);
}

}  // namespace
