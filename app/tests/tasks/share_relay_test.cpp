// The position-sharing relay exchange against a loopback relay: what is
// posted, what is handed on, each failure's warning, the time-outs, and that
// a new run never starts while one is in flight.

#include "app/tasks/share_relay.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "test-support/http_server.hpp"
#include "test-support/log_capture.hpp"

namespace {

using gustline::Peer;
using test_support::FixtureRequest;
using test_support::FixtureResponse;

// Runs the exchange with a loopback relay that answers POST and GET on /share. Each run posts the
// own report, then gets the list and hands the other peers on through a channel, which the tests
// empty afterwards. The route handlers read post_answer and list_answer at each request, so a test
// can change an answer after SetUp. Failures show up as warnings in the log, and the relay's
// request count tells how far a run came.
class ShareRelay : public ::testing::Test {
 protected:
  test_support::FixtureServer relay;
  FixtureResponse post_answer{200, {{"Content-Type", "text/plain"}}, "ok"};
  FixtureResponse list_answer{200, {{"Content-Type", "application/json"}}, "[]"};
  std::shared_ptr<gustline::PeerChannel> peers = std::make_shared<gustline::PeerChannel>();
  const Peer own{"me-1", "me", -97.5, 35.3, 1700000000, ""};

  void SetUp() override {
    relay.route("POST", "/share", [this](const FixtureRequest&) { return post_answer; });
    relay.route("GET", "/share", [this](const FixtureRequest&) { return list_answer; });
  }
  gustline::ShareRelayRun run_of(Peer p) {
    // "me-1" is also the id of `own` and of the first entry in the list test below, the entry that
    // is not handed on.
    return {peers, std::move(p), relay.base_url() + "/share", "me-1"};
  }
  // Takes what is in the channel now, without waiting, so call it after the exchange has returned.
  // The peers are removed: a second call would not see them again.
  std::vector<Peer> drained() {
    std::vector<Peer> out;
    while (auto p = peers->try_recv()) out.push_back(std::move(*p));
    return out;
  }
};

TEST_F(ShareRelay, PostsTheOwnReportThenHandsOnTheOthers) {
  test_support::LogCapture log;
  // Three entries in two shapes. The first has the own id and is dropped. The second is an object
  // with an unknown key, `alt`, which is ignored, and no video_url, which reads as empty. The
  // third is an array with the fields by position.
  list_answer.body = R"([{"id":"me-1","name":"me","lon":-97.5,"lat":35.3,"ts":1700000000,"video_url":""},)"
                     R"({"id":"b2","name":"Car","lon":-96.5,"lat":36,"ts":1700000003,"alt":120},)"
                     R"(["c3","Truck",-95,34.5,1700000004,"https://cam.example/t.m3u8"]])";
  gustline::exchange_share_relay(run_of(own));
  const auto reqs = relay.requests();
  // The order counts too: the report goes out first, and the list is asked for after it.
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].header("content-type"), "application/json");
  EXPECT_EQ(reqs[0].body,
            R"({"id":"me-1","name":"me","lon":-97.5,"lat":35.3,"ts":1700000000,"video_url":""})");
  EXPECT_EQ(reqs[1].method, "GET");
  EXPECT_EQ(reqs[1].body, "");
  const auto got = drained();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (Peer{"b2", "Car", -96.5, 36, 1700000003, ""}));
  EXPECT_EQ(got[1], (Peer{"c3", "Truck", -95, 34.5, 1700000004, "https://cam.example/t.m3u8"}));
  EXPECT_EQ(log.count("WARN"), 0u);
}

TEST_F(ShareRelay, ListsThatDoNotReadAreReportedAndNothingIsSent) {
  struct Case {
    std::string body;
    std::string warning;
  };
  // In the first case b2 is valid and c3 is not, yet neither is sent: the list must read as a
  // whole before a peer is handed on. Its expected text stops before the column number, as the
  // check looks for a part of the line.
  const Case cases[] = {
      {R"([{"id":"b2","name":"Car","lon":1,"lat":2,"ts":3},{"id":"c3","name":"T","lon":1,"lat":2,"ts":1.5}])",
       "share relay list unreadable: invalid type: floating point `1.5`, expected i64 at line 1 column "},
      {R"({"id":"b2"})",
       "share relay list unreadable: invalid type: map, expected a sequence at line 1 column 0"},
      {"<html><body>502 Bad Gateway</body></html>",
       "share relay list unreadable: expected value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    // A new capture for each case, so that a warning from an earlier one cannot satisfy the check.
    test_support::LogCapture log;
    list_answer.body = c.body;
    gustline::exchange_share_relay(run_of(own));
    EXPECT_TRUE(drained().empty()) << c.body;
    EXPECT_TRUE(log.has("WARN  gustline::app] " + c.warning)) << c.body << "\n"
                                                              << ::testing::PrintToString(log.lines());
  }
}

TEST_F(ShareRelay, AnErrorStatusOnThePostStillGetsTheList) {
  post_answer = {500, {{"Content-Type", "text/html"}}, "<h1>Internal Server Error</h1>"};
  // The array form may leave out the video address: five values are enough for a peer.
  list_answer.body = R"([["b2","Car",1,2,3]])";
  Peer nameless = own;
  // JSON has no infinity, so the longitude is posted as null and the report still goes out.
  nameless.lon = std::numeric_limits<double>::infinity();
  gustline::exchange_share_relay(run_of(nameless));
  const auto reqs = relay.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_NE(reqs[0].body.find(R"("lon":null)"), std::string::npos) << reqs[0].body;
  EXPECT_EQ(drained().size(), 1u);
}

TEST_F(ShareRelay, AnUnreachableRelayEndsTheRunAfterThePost) {
  test_support::LogCapture log;
  gustline::ShareRelayRun r{peers, own, "http://127.0.0.1:9/share", "me-1"};
  gustline::exchange_share_relay(r);
  EXPECT_TRUE(
      log.has("WARN  gustline::app] share relay post failed: request to http://127.0.0.1:9/share failed"));
  // A get to the same address would fail as well and log this text, so its absence shows that none
  // was tried.
  EXPECT_EQ(log.count("share relay get failed"), 0u);
}

TEST_F(ShareRelay, ASilentRelayTimesOutAndNoRoundStartsWhileOneIsInFlight) {
  test_support::LogCapture log;
  // The relay takes the report and then never answers the list: the get can
  // only end by its time-out, however slow the machine. The time-out is long
  // enough for the post before it to get through on a loaded machine.
  list_answer.delay = std::chrono::hours(1);
  gustline::ShareRelayLimits limits;
  // Applies to each request, so the post and the get have 3 seconds each.
  limits.request_timeout = std::chrono::seconds(3);
  gustline::ShareRelayExchanger exchanger(limits);
  base::Runtime runtime;
  ASSERT_TRUE(exchanger.start(runtime, run_of(own)));
  // A round asked for while the first is in flight is refused.
  EXPECT_FALSE(exchanger.start(runtime, run_of(own)));
  // Polls every 5 ms for at most 60 s. The condition is evaluated once more at the end, so one
  // that becomes true at the very limit still counts.
  const auto wait_until = [](const auto& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
  };
  // Also stops when the run has ended, so a failed post shows at once in the next check instead of
  // after the full minute.
  ASSERT_TRUE(wait_until([&] { return relay.request_count() == 2 || !exchanger.in_flight(); }));
  ASSERT_EQ(relay.request_count(), 2u) << ::testing::PrintToString(log.lines());
  // The get is held by the relay: the run is still in flight.
  EXPECT_FALSE(exchanger.start(runtime, run_of(own)));
  ASSERT_TRUE(wait_until([&] { return !exchanger.in_flight(); }));
  EXPECT_TRUE(log.has("share relay get failed: request to " + relay.base_url() + "/share timed out"))
      << ::testing::PrintToString(log.lines());
  // Still the post and the get of the first run: the refused rounds sent nothing, and the get that
  // timed out was not repeated.
  EXPECT_EQ(relay.request_count(), 2u);
  // Once it has ended, the next round goes ahead.
  list_answer.delay = {};
  ASSERT_TRUE(exchanger.start(runtime, run_of(own)));
  ASSERT_TRUE(wait_until([&] { return !exchanger.in_flight(); }));
  // Two requests for each of the two rounds that started.
  EXPECT_EQ(relay.request_count(), 4u);
}

TEST_F(ShareRelay, AnOversizedListIsRefused) {
  test_support::LogCapture log;
  // 3002 bytes of valid JSON, an empty list padded with spaces, so the size limit of 1000 is the
  // sole ground for refusing it.
  list_answer.body = "[" + std::string(3000, ' ') + "]";
  gustline::ShareRelayLimits limits;
  limits.max_list_bytes = 1000;
  gustline::exchange_share_relay(run_of(own), limits);
  EXPECT_TRUE(log.has("share relay get failed: response from " + relay.base_url() +
                      "/share is larger than 1000 bytes"))
      << ::testing::PrintToString(log.lines());
}

}  // namespace
