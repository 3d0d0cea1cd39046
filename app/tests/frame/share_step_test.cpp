// The frame's position-sharing step: which reports are kept, the prune, and
// two stations on loopback seeing each other, directly and through a relay.

#include "app/frame/share_step.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <mutex>

#include "app/state/share_state.hpp"
#include "app/tests/test_record.hpp"
#include "base/http.hpp"
#include "base/runtime.hpp"
#include "test-support/http_server.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

Peer share_step_peer(std::string id, std::int64_t ts, double lon = -97.5) {
  return {std::move(id), "Van", lon, 35.0, ts, ""};
}

TEST(SharePeers, MergeKeepsTheNewestReportPerId) {
  PeerMap peers;
  const std::int64_t now = 10'000;
  EXPECT_TRUE(merge_peer(peers, share_step_peer("a", 9'000), "me", now));
  EXPECT_FALSE(merge_peer(peers, share_step_peer("a", 8'999, -90.0), "me", now)) << "older";
  EXPECT_TRUE(merge_peer(peers, share_step_peer("a", 9'000, -91.0), "me", now)) << "equal replaces";
  EXPECT_EQ(peers.at("a").lon, -91.0);
  EXPECT_FALSE(merge_peer(peers, share_step_peer("me", 9'500), "me", now)) << "our own, heard back";
  EXPECT_FALSE(
      merge_peer(peers, share_step_peer("b", 9'500, std::numeric_limits<double>::quiet_NaN()), "me", now));
  EXPECT_FALSE(merge_peer(peers, share_step_peer("b", 9'500, 181.0), "me", now));
  // A report from far ahead is held to now, so the sender's true reports still replace it.
  EXPECT_TRUE(merge_peer(peers, share_step_peer("c", std::numeric_limits<std::int64_t>::max()), "me", now));
  EXPECT_EQ(peers.at("c").ts, now);
  EXPECT_TRUE(merge_peer(peers, share_step_peer("c", now, -92.0), "me", now));
  EXPECT_EQ(peers.size(), 2u);

  PeerMap full;
  for (std::size_t i = 0; i < kMaxRelayPeers; ++i)
    ASSERT_TRUE(merge_peer(full, share_step_peer(std::to_string(i), now), "", now));
  EXPECT_FALSE(merge_peer(full, share_step_peer("one more", now), "", now));
  EXPECT_TRUE(merge_peer(full, share_step_peer("7", now), "", now)) << "a known id still updates";
  EXPECT_EQ(full.size(), kMaxRelayPeers);
}

TEST(SharePeers, PruneAtMoreThanFiveMinutes) {
  const std::int64_t now = 100'000;
  PeerMap peers;
  for (auto [id, ts] :
       std::vector<std::pair<std::string, std::int64_t>>{{"300 s", now - 300},
                                                         {"301 s", now - 301},
                                                         {"ahead", now + 5},
                                                         {"min", std::numeric_limits<std::int64_t>::min()}})
    peers.emplace(id, share_step_peer(id, ts));
  EXPECT_EQ(prune_peers(peers, now), 2u);
  EXPECT_TRUE(peers.contains("300 s"));
  EXPECT_TRUE(peers.contains("ahead"));
  EXPECT_EQ(make_share_id(0x1234, 0x0200), "1034");
  EXPECT_EQ(make_share_id(5, 5), "0");
}

TEST(ShareStep, TwoStationsOnLoopbackSeeEachOther) {
  TestRecord a, b;
  for (App* s : {&a, &b}) {
    s->settings.share_position = true;
    s->share_transport = ShareTransport{"127.0.0.1", 0, std::vector<ShareTarget>{}};
  }
  a.settings.share_name = "Alpha";
  const Instant t0{std::chrono::hours(10)};
  const std::int64_t unix0 = 1'700'000'000;
  share_step(a, a, a, a, t0, unix0);
  share_step(b, b, b, b, t0, unix0);
  ASSERT_TRUE(a.share_state && a.share_state->socket && b.share_state && b.share_state->socket);
  // One process started both in the same second: the ids agree, so one is renamed.
  EXPECT_EQ(a.share_state->share_id, b.share_state->share_id);
  b.share_state->share_id = "b0b";
  // Each sends to the other's port and to its own (its own report comes back and is dropped).
  const auto pa = a.share_state->socket->port(), pb = b.share_state->socket->port();
  a.share_transport.targets = std::vector<ShareTarget>{{"127.0.0.1", pb}, {"127.0.0.1", pa}};
  b.share_transport.targets = std::vector<ShareTarget>{{"127.0.0.1", pa}, {"127.0.0.1", pb}};
  a.gps_fix = GpsPosition{-97.5, 35.25};
  b.gps_fix = GpsPosition{-88.0, 41.6};
  share_step(a, a, a, a, t0 + 1s, unix0 + 1);
  share_step(b, b, b, b, t0 + 1s, unix0 + 1);
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        share_step(a, a, a, a, t0 + 2s, unix0 + 2);
        share_step(b, b, b, b, t0 + 2s, unix0 + 2);
        return a.peers.size() == 1 && b.peers.size() == 1;
      },
      10s));
  EXPECT_EQ(b.peers.begin()->second.name, "Alpha");
  EXPECT_EQ(b.peers.begin()->second.lon, -97.5);
  EXPECT_EQ(a.peers.begin()->second.name, "me") << "an empty name is sent as me";
  EXPECT_EQ(a.peers.begin()->first, b.share_state->share_id);
  // Sharing off: the state goes (its receiver joined) and the peers with it.
  a.settings.share_position = false;
  share_step(a, a, a, a, t0 + 3s, unix0 + 3);
  EXPECT_FALSE(a.share_state);
  EXPECT_TRUE(a.peers.empty());
}

// Two stations on one machine bind the one sharing port, and each hears the
// other's broadcast.
TEST(ShareStep, TwoStationsOnOneMachineShareThePort) {
  TestRecord a, b;
  a.settings.share_position = b.settings.share_position = true;
  a.share_transport = ShareTransport{"0.0.0.0", 0, std::vector<ShareTarget>{}};
  const Instant t0{std::chrono::hours(10)};
  const std::int64_t unix0 = 1'700'000'000;
  share_step(a, a, a, a, t0, unix0);
  ASSERT_TRUE(a.share_state && a.share_state->socket);
  const auto port = a.share_state->socket->port();
  b.share_transport = ShareTransport{"0.0.0.0", port, std::vector<ShareTarget>{}};
  share_step(b, b, b, b, t0, unix0 + 1);
  ASSERT_TRUE(b.share_state && b.share_state->socket) << "the second station could not bind :" << port;
  EXPECT_EQ(b.share_state->socket->port(), port);
  for (App* s : {&a, &b}) s->share_transport.targets = std::vector<ShareTarget>{{"127.255.255.255", port}};
  a.settings.share_name = "Alpha";
  b.settings.share_name = "Bravo";
  a.gps_fix = GpsPosition{-97.5, 35.25};
  b.gps_fix = GpsPosition{-88.0, 41.6};
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        // Broadcasts are not acknowledged: send again until both heard.
        a.last_share_send.reset();
        b.last_share_send.reset();
        share_step(a, a, a, a, t0 + 1s, unix0 + 2);
        share_step(b, b, b, b, t0 + 1s, unix0 + 2);
        return a.peers.size() == 1 && b.peers.size() == 1;
      },
      10s));
  EXPECT_EQ(a.peers.begin()->second.name, "Bravo");
  EXPECT_EQ(b.peers.begin()->second.name, "Alpha");
}

// A relay as a user would host it: a POST stores the sender's report by id,
// a GET answers every report held.
struct ShareStepRelay {
  test_support::FixtureServer server;
  std::mutex mutex;
  std::map<std::string, std::string> reports;
  ShareStepRelay() {
    server.route("POST", "/positions", [this](const test_support::FixtureRequest& r) {
      auto peers = read_peer_list("[" + r.body + "]");
      if (!peers || peers->size() != 1) return test_support::FixtureResponse{400, {}, "bad report"};
      std::lock_guard lock(mutex);
      reports[peers->front().id] = r.body;
      return test_support::FixtureResponse{204, {}, ""};
    });
    server.route("GET", "/positions", [this](const test_support::FixtureRequest&) {
      std::lock_guard lock(mutex);
      std::string list = "[";
      for (const auto& [id, body] : reports) list += (list.size() > 1 ? "," : "") + body;
      return test_support::FixtureResponse{200, {{"Content-Type", "application/json"}}, list + "]"};
    });
  }
};

TEST(ShareStep, TwoStationsSeeEachOtherThroughARelay) {
  ShareStepRelay relay;
  base::set_process_rewrites({{"https://relay.example.net", relay.server.base_url()}});
  const TestRecordOptions station{.runtime = RuntimeThreads{1, 1}};
  TestRecord a(station), b(station);
  for (App* s : {&a, &b}) {
    s->settings.share_position = true;
    s->settings.share_relay = "https://relay.example.net/positions";
    // No LAN at all: whatever arrives came through the relay.
    s->share_transport = ShareTransport{"127.0.0.1", 0, std::vector<ShareTarget>{}};
  }
  a.settings.share_name = "Alpha";
  b.settings.share_name = "Bravo";
  a.gps_fix = GpsPosition{-97.5, 35.25};
  b.gps_fix = GpsPosition{-88.0, 41.6};
  const Instant t0{std::chrono::hours(10)};
  const std::int64_t unix0 = 1'700'000'000;
  share_step(a, a, a, a, t0, unix0);
  ASSERT_TRUE(a.share_state);
  ASSERT_TRUE(test_support::wait_until([&] { return !a.share_state->relay.in_flight(); }, 20s));
  // A second later, so the two ids (time XOR process id) differ.
  share_step(b, b, b, b, t0, unix0 + 1);
  ASSERT_TRUE(b.share_state);
  ASSERT_NE(b.share_state->share_id, a.share_state->share_id);
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        share_step(b, b, b, b, t0 + 1s, unix0 + 2);
        return b.peers.size() == 1;
      },
      20s));
  EXPECT_EQ(b.peers.begin()->second.name, "Alpha");
  EXPECT_EQ(b.peers.begin()->second.lat, 35.25);
  EXPECT_TRUE(a.peers.empty()) << "Alpha posted before Bravo was there";
  // Alpha's next round, 10 s on, reads Bravo back; its own report in the list is dropped.
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        share_step(a, a, a, a, t0 + 10s, unix0 + 10);
        return a.peers.size() == 1;
      },
      20s));
  EXPECT_EQ(a.peers.begin()->second.name, "Bravo");
  EXPECT_EQ(a.peers.begin()->first, b.share_state->share_id);

  // A station at home without a fix reads the list, and posts nothing.
  TestRecord home(station);
  home.settings.share_position = true;
  home.settings.share_relay = "https://relay.example.net/positions";
  home.share_transport = ShareTransport{"127.0.0.1", 0, std::vector<ShareTarget>{}};
  const std::size_t posts_before = relay.server.requests().size();
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        share_step(home, home, home, home, t0, unix0 + 3);
        return home.peers.size() == 2;
      },
      20s))
      << "the station without a fix never read the relay";
  ASSERT_TRUE(test_support::wait_until([&] { return !home.share_state->relay.in_flight(); }, 20s));
  const auto after = relay.server.requests();
  for (std::size_t i = posts_before; i < after.size(); ++i) EXPECT_EQ(after[i].method, "GET");
  home.share_state.reset();
  home.runtime.reset();
  const auto requests = relay.server.requests();
  ASSERT_GE(requests.size(), 4u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].header("content-type").value_or(""), "application/json");
  a.share_state.reset();
  b.share_state.reset();
  a.runtime.reset();
  b.runtime.reset();
  base::set_process_rewrites({});
}

}  // namespace
}  // namespace gustline
