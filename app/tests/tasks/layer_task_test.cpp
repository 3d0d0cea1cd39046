// The layer task around the dispatcher: what reaches the window's channel,
// how large a grid may be when it does, and what a failure leaves behind.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <latch>
#include <set>
#include <string_view>
#include <utility>

#include "app/tasks/layer_fetch.hpp"
#include "app/tasks/task_errors.hpp"
#include "dezova/feeds/feed.hpp"
#include "test-support/alerts_service.hpp"
#include "test-support/client_options.hpp"
#include "test-support/log_capture.hpp"

namespace {

using gustline::LayerPayload;
namespace pl = gustline::layer_payload;
namespace rq = gustline::layer_request;

// The request path the fixture server answers with a 503 below. It has to match the path a
// mesoscale discussion request asks for, since that test looks for the 503 in the reported error.
constexpr std::string_view kLayerTaskMdPath =
    "/vector/rest/services/outlooks/spc_mesoscale_discussion/MapServer/0/query";

// The receiving end of the layer task as the tests see it: the channel payloads arrive on and a
// count of the repaints asked for. Both are held by shared pointer, so every reply made from one
// window feeds the same channel and counter.
struct Window {
  std::shared_ptr<gustline::LayerChannel> channel = base::make_channel<gustline::LayerAnswer>();
  std::shared_ptr<std::atomic<int>> repaints = std::make_shared<std::atomic<int>>(0);
  // The repaint callback holds its own reference to the counter, so it stays valid in a task that
  // keeps its reply. The last member is left empty; a test that needs a ticket sets it on the
  // returned reply.
  gustline::LayerReply reply() const {
    return {channel, [r = repaints] { ++*r; }, {}};
  }
};

// A grid of ones with a single 42 in the first cell, so that a reduction shows how it combined a
// block. Both sizes must be at least 1, because the first cell is written without a check.
dezova::ModelGrid layer_task_grid(std::uint64_t nx, std::uint64_t ny) {
  dezova::ModelGrid g;
  g.nx = nx;
  g.ny = ny;
  g.values.assign(nx * ny, 1.0f);
  g.values[0] = 42.0f;
  g.west = -130;
  g.east = -60;
  g.north = 55;
  g.south = 20;
  return g;
}

class LayerTask : public ::testing::Test {
 protected:
  // The list of task errors outlives a single test, and taking it empties it. Without this, errors
  // left by an earlier test would upset the exact counts below.
  void SetUp() override { (void)gustline::take_task_errors(); }
  Window window;
};

// A default request of the variant's kind `i`.
template <std::size_t... I>
gustline::LayerRequest layer_task_request_of_kind(std::size_t i, std::index_sequence<I...>) {
  // Starts as the variant's first kind. The fold then compares i with every index and emplaces
  // only the one that matches, which is how a runtime number picks a compile-time alternative. An
  // i past the last kind would leave the first kind in place.
  gustline::LayerRequest out;
  ((i == I ? (out.emplace<I>(), 0) : 0), ...);
  return out;
}
gustline::LayerRequest layer_task_request_of_kind(std::size_t i) {
  return layer_task_request_of_kind(i, std::make_index_sequence<gustline::kLayerRequestKinds>{});
}

// 10000 columns against a limit of 4096 need a factor of 3, as 2 would still leave 5000. The same
// factor applies to the rows although 3000 already fits, so the proportions hold.
TEST_F(LayerTask, AGridIsShrunkByTheSmallestWholeFactorKeepingItsBounds) {
  gustline::deliver_layer_payload(window.reply(), pl::Grid{layer_task_grid(10000, 3000), 33}, 4096);
  auto got = window.channel->try_recv();
  ASSERT_TRUE(got);
  const auto& g = std::get<pl::Grid>(got->payload);
  EXPECT_EQ(g.overlay, 33);
  // 10000 / 3 is rounded up: 3333 full blocks cover 9999 columns and the last block holds the one
  // left over.
  EXPECT_EQ(g.grid.nx, 3334u);
  EXPECT_EQ(g.grid.ny, 1000u);
  EXPECT_EQ(g.grid.values.size(), 3334u * 1000u);
  // A mean over the 3 by 3 block would give 50 / 9, about 5.6, so a lone strong cell would fade
  // away.
  EXPECT_EQ(g.grid.values[0], 42.0f);  // the block's largest value
  EXPECT_EQ(g.grid.west, -130);
  EXPECT_EQ(g.grid.east, -60);
  EXPECT_EQ(g.grid.north, 55);
  EXPECT_EQ(g.grid.south, 20);
  EXPECT_EQ(*window.repaints, 1);
}

TEST_F(LayerTask, GridLimitsZeroUncappedAndOtherVariants) {
  // The last row asks for 100000 but is held to 8192, so 9000 columns are halved to 4500 and 40
  // rows to 20. The first row has the same 9000 columns and keeps them, because 0 means no
  // reduction at all, not the largest limit.
  const struct {
    const char* what;
    std::uint32_t limit;
    std::uint64_t nx, ny;
    std::uint64_t want_nx, want_ny;
  } cases[] = {
      {"limit 0 leaves the grid as fetched", 0, 9000, 40, 9000, 40},
      {"a grid within the limit is untouched", 512, 500, 300, 500, 300},
      {"no limit goes past 8192", 100000, 9000, 40, 4500, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gustline::deliver_layer_payload(window.reply(), pl::Grid{layer_task_grid(c.nx, c.ny), 0}, c.limit);
    auto got = window.channel->try_recv();
    ASSERT_TRUE(got);
    EXPECT_EQ(std::get<pl::Grid>(got->payload).grid.nx, c.want_nx);
    EXPECT_EQ(std::get<pl::Grid>(got->payload).grid.ny, c.want_ny);
  }
  // The model difference and the HRRR field go out as fetched.
  gustline::deliver_layer_payload(
      window.reply(), pl::ModelDifference{layer_task_grid(300, 20), "20 13:00Z", "20 12:00Z"}, 64);
  // At a limit of 64 a plain grid 300 wide would be cut by 5 to 60 columns, so a width still at
  // 300 shows that the limit was not applied.
  gustline::deliver_layer_payload(window.reply(),
                                  pl::HrrrField{dezova::HrrrField{layer_task_grid(300, 20), {}, 1}}, 64);
  auto diff = window.channel->try_recv();
  auto hrrr = window.channel->try_recv();
  ASSERT_TRUE(diff && hrrr);
  EXPECT_EQ(std::get<pl::ModelDifference>(diff->payload).grid.nx, 300u);
  EXPECT_EQ(std::get<pl::HrrrField>(hrrr->payload).field.grid.nx, 300u);
  EXPECT_EQ(gustline::effective_grid_limit(9000), 8192u);
  EXPECT_EQ(gustline::effective_grid_limit(0), 0u);
}

TEST(LayerFeedName, EachKindIsNamedAsTheUserKnowsTheFeed) {
  std::set<std::string_view> names;
  // Runs over the whole variant, so a newly added request kind is checked here without touching
  // the test.
  for (std::size_t i = 0; i < gustline::kLayerRequestKinds; ++i) {
    const auto name = gustline::layer_feed_name(layer_task_request_of_kind(i));
    EXPECT_FALSE(name.empty()) << i;
    // The insert reports false for a name already in the set, which catches two kinds sharing one
    // name.
    EXPECT_TRUE(names.insert(name).second) << "two feeds read alike: " << name;
  }
  EXPECT_EQ(gustline::layer_feed_name(rq::ActiveAlerts{}), "Warnings");
  EXPECT_EQ(gustline::layer_feed_name(rq::SpcOutlook{}), "SPC outlook");
  EXPECT_EQ(gustline::layer_feed_name(rq::Placefile{}), "Placefile");
  EXPECT_EQ(gustline::layer_feed_name(rq::Level3Mosaic{}), "Level III mosaic");
  EXPECT_EQ(gustline::layer_feed_name(rq::HrrrWind{}), "HRRR wind");
}

// The back-off's log lines name the feed as the user knows it, not the slot
// the window keeps it under ("kind/0 failed: …").
TEST(LayerInFlight, TheBackoffLogNamesTheFeed) {
  // Captured from debug level up, so the check that the slot's name stays out of the log covers
  // the quieter lines too.
  test_support::LogCapture log("debug");
  gustline::LayerInFlight in_flight;
  const rq::ActiveAlerts request;
  const auto slot = gustline::layer_slot_of(request);
  const auto now = std::chrono::steady_clock::now();
  // Each round plays a task that ended in failure by filling in its ticket's cell. The time is
  // passed in, so the second failure comes a minute later without any waiting.
  for (int i = 0; i < 2; ++i) {
    const auto ticket = in_flight.issue(slot, gustline::layer_feed_name(request));
    ticket.cell->failure = "HTTP status server error (500 Internal Server Error)";
    ticket.cell->ended = true;
    in_flight.note_failures(now + std::chrono::minutes(i));
  }
  EXPECT_EQ(log.count("Warnings failed: HTTP status server error (500 Internal Server Error); asking again in"), 1u);
  EXPECT_EQ(log.count("Warnings failed again (2 in a row)"), 1u);
  const auto answered = in_flight.issue(slot, gustline::layer_feed_name(request));
  // Accepting the newest ticket's answer ends the run of failures, and the log line gives its
  // length.
  EXPECT_TRUE(in_flight.accept(answered.id));
  EXPECT_EQ(log.count("Warnings answers again after 2 failed tries"), 1u);
  EXPECT_EQ(log.count(slot), 0u) << "the slot's own name reached the log";

  // A placefile's slot names its address, which says more than "Placefile".
  const rq::Placefile placefile{"https://example.com/storms.txt"};
  const auto slot_of_file = gustline::layer_slot_of(placefile);
  // Failures are counted per slot, so this one is logged as a first failure whatever happened to
  // the warnings slot.
  const auto ticket = in_flight.issue(slot_of_file, gustline::layer_feed_name(placefile));
  ticket.cell->failure = "Couldn't connect to server";
  ticket.cell->ended = true;
  in_flight.note_failures(now);
  EXPECT_EQ(log.count("placefile/https://example.com/storms.txt failed: Couldn't connect to server"), 1u);
}

// The failure is listed once for the toast and told to the window, which
// marks the feed stale and keeps what it had; no payload replaces it.
TEST_F(LayerTask, AFailedFetchIsOneFailureOfItsFeedAndToldToTheWindow) {
  test_support::LogCapture log("warn");
  const auto client = std::make_shared<const base::HttpClient>();
  gustline::run_layer_fetch_task(window.reply(), rq::Level3Grid{"KTLX", 0}, client, 4096);
  // Also guards the lines below, which use the received value without testing it.
  ASSERT_EQ(window.channel->size(), 1u);
  const auto told = window.channel->try_recv();
  const auto* failed = std::get_if<pl::LayerFailed>(&told->payload);
  ASSERT_TRUE(failed) << told->payload.index();
  EXPECT_EQ(failed->feed, "Level III grid");
  EXPECT_EQ(failed->error, "no L3 grid for KTLX");
  EXPECT_EQ(*window.repaints, 1);
  EXPECT_EQ(log.count("Level III grid: no L3 grid for KTLX"), 1u);
  EXPECT_EQ(log.lines().size(), 1u);
  const auto errors = gustline::take_task_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].what, "Level III grid");
  EXPECT_EQ(errors[0].error, "no L3 grid for KTLX");
}

TEST_F(LayerTask, AWindowThatHasGoneAwayDropsThePayload) {
  // Delivery to a closed channel loses the payload quietly: nothing is queued and no task error is
  // listed, yet the repaint callback still runs once.
  window.channel->close();
  gustline::deliver_layer_payload(window.reply(), pl::Grid{layer_task_grid(20, 20), 0}, 8);
  EXPECT_EQ(window.channel->size(), 0u);
  EXPECT_EQ(*window.repaints, 1);
  EXPECT_TRUE(gustline::take_task_errors().empty());
}

TEST_F(LayerTask, APluginThatCannotStartIsAPayloadNotAFailure) {
  const auto client = std::make_shared<const base::HttpClient>();
  // No program exists at this path, so the start itself fails. The result carries the plugin's
  // name and a reason that mentions the program, as a payload of its own kind instead of a failed
  // layer.
  gustline::PluginInvocation run{"storm paths", "/nonexistent/gustline-plugin", {}, {}, {}};
  gustline::run_layer_fetch_task(window.reply(), rq::Plugin{run}, client, 4096);
  auto got = window.channel->try_recv();
  ASSERT_TRUE(got);
  const auto* failed = std::get_if<pl::PluginFailed>(&got->payload);
  ASSERT_TRUE(failed) << got->payload.index();
  EXPECT_EQ(failed->name, "storm paths");
  EXPECT_NE(failed->error.find("gustline-plugin"), std::string::npos) << failed->error;
  EXPECT_TRUE(gustline::take_task_errors().empty());
  EXPECT_EQ(*window.repaints, 1);
}

// A request the window no longer wants is never fetched: one superseded by a
// newer request of its slot while it waits in the queue, one cancelled while
// it waits, one whose ticket was cancelled before the task ran. The service
// counts what reached it; its answer (a 503) is a failure, and a superseded
// request's failure is not reported either.
TEST_F(LayerTask, RequestsNoLongerWantedAreNotFetched) {
  test_support::FixtureServer server;
  test_support::serve_text(server, std::string(kLayerTaskMdPath), "<html><body>busy</body></html>", 503,
                           "text/html");
  const auto client = std::make_shared<const base::HttpClient>(test_support::rewritten_client_options(
      {{std::string(dezova::service::kNoaaMapServices), server.base_url()}}));
  const rq::MesoscaleDiscussions request;
  const auto slot = gustline::layer_slot_of(request);
  gustline::LayerInFlight in_flight;
  // With the only blocking thread held, the spawned fetches stay queued while the callback changes
  // what is wanted. The latch must be released after the callback, or a fetch could run first. The
  // shutdown comes before the latch leaves scope, and the checks after it count on the queued
  // tasks having ended.
  const auto queue_behind_a_held_pool = [&](base::Runtime& runtime, int requests, auto then) {
    std::latch release(1);
    runtime.spawn_blocking([&] { release.wait(); });  // holds the one pool thread
    for (int i = 0; i < requests; ++i)
      gustline::spawn_layer_fetch(runtime, in_flight, window.reply(), request, client, 4096);
    then();
    release.count_down();
    runtime.shutdown();
  };

  base::Runtime first({.worker_threads = 1, .blocking_threads = 1});
  queue_behind_a_held_pool(first, 2, [&] {
    EXPECT_TRUE(in_flight.in_flight(slot));
    // Each spawn issues a new ticket for the slot, so after two the generation is 2 and the first
    // queued request is out of date.
    EXPECT_EQ(in_flight.generation(slot), 2u);
  });
  EXPECT_EQ(server.request_count(), 1u) << "only the newer of the two requests ran";
  const auto errors = gustline::take_task_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].error.find("503"), std::string::npos) << errors[0].error;
  EXPECT_FALSE(in_flight.in_flight(slot)) << "the failed request has ended";
  // Its failure was told to the window, as the newest request of its slot.
  const auto told = window.channel->try_recv();
  ASSERT_TRUE(told);
  EXPECT_TRUE(std::holds_alternative<pl::LayerFailed>(told->payload));
  // Receiving the failure does not retire the request: it is still the newest of its slot, so the
  // window would act on it.
  EXPECT_TRUE(in_flight.wants(told->request));
  *window.repaints = 0;

  base::Runtime second({.worker_threads = 1, .blocking_threads = 1});
  queue_behind_a_held_pool(second, 1, [&] { EXPECT_TRUE(in_flight.cancel(slot)); });
  gustline::LayerReply cancelled = window.reply();
  // The ticket is made by hand and cancelled before the task is called directly on this thread, so
  // the task meets a dead ticket at its very start.
  cancelled.ticket = in_flight.issue(slot);
  in_flight.cancel_all();
  gustline::run_layer_fetch_task(cancelled, request, client, 4096);
  // Still the one request from the first half; neither cancelled fetch reached the server.
  EXPECT_EQ(server.request_count(), 1u);
  EXPECT_TRUE(gustline::take_task_errors().empty());
  EXPECT_EQ(window.channel->size(), 0u);
  EXPECT_EQ(*window.repaints, 0);
}

TEST_F(LayerTask, SpawnedOnTheRuntimeTheRequestIsMovedIn) {
  base::Runtime runtime;
  const auto client = std::make_shared<const base::HttpClient>();
  // The request is a temporary that is gone once this statement ends, so the task needs its own
  // copy to run later.
  gustline::spawn_layer_fetch(runtime, window.reply(), rq::Contours{0, 0}, client, 4096);
  // The error may be listed only once the task has run, so the runtime is shut down before the
  // list is read.
  runtime.shutdown();
  const auto errors = gustline::take_task_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].error, "contour Off");
}

}  // namespace
