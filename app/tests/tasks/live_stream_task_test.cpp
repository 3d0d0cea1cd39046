// The live stream task on the real chunks-KLOT volume, revealed chunk by
// chunk by the loopback store on a virtual clock; and the rules the frame
// applies to the messages of the radar-data channel.

#include "app/tasks/live_stream_task.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "dezova/tests/radar/real_chunks.hpp"
#include "test-support/data.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using namespace std::chrono;

struct LiveStreamTaskCollected {
  std::shared_ptr<RadarChannel> channel = base::make_channel<RadarFetchMessage>();
  std::atomic<int> repaints{0};
  RadarReply reply{channel, [this] { ++repaints; }};
};

TEST(LiveStreamTask, SendsUpdatesOfItsGenerationAndEndsPromptlyOnCancel) {
  GUSTLINE_REQUIRE_DATA(dir, "level2/chunks-KLOT");
  const auto real = real_chunks::load_real_live_volume(dir);
  ASSERT_TRUE(real);
  const auto& names = real->names;
  base::VirtualClock clock(real->uploaded[19] + 500ms);
  test_support::ObjectStoreServer store({std::string(radar_archive::kChunksBucket)}, &clock);
  real->publish(store);

  test_support::LogCapture log("warn");
  LiveStreamTaskCollected out;
  auto cancel = std::make_shared<LiveStreamCancel>();
  cancel->advance();
  const auto generation = cancel->advance();  // the window's third stream
  std::thread task([&] {
    run_live_stream_task(out.reply,
                         {"KLOT", 2, std::make_shared<const radar_archive::RadarScan>(), cancel, generation},
                         clock);
  });

  // Until two elevations have come in after the join.
  std::vector<radar_fetch::LiveUpdate> updates;
  const auto give_up = steady_clock::now() + 120s;
  while (updates.size() < 3 && steady_clock::now() < give_up) {
    while (auto m = out.channel->try_recv()) {
      auto* u = std::get_if<radar_fetch::LiveUpdate>(&*m);
      ASSERT_TRUE(u) << "only updates while the stream runs";
      updates.push_back(std::move(*u));
    }
    if (!real_chunks::step_to_next_deadline(clock)) std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(updates.size(), 3u);
  for (const auto& u : updates) {
    EXPECT_EQ(u.site, "KLOT");
    EXPECT_EQ(u.pane, 2u);
    EXPECT_EQ(u.generation, generation);
    EXPECT_FALSE(u.changed_tilts.empty());
    ASSERT_TRUE(u.scan);
  }
  // The join covers everything up to the twentieth chunk, labelled and timed by it.
  EXPECT_EQ(updates[0].chunk_name, names[19]);
  EXPECT_EQ(updates[0].scan_time, real->uploaded[19]);
  EXPECT_EQ(updates[0].changed_tilts, radar_archive::scan_tilt_angles(updates[0].scan->sweeps));
  // Later updates add one tilt each and keep what came before.
  EXPECT_EQ(updates[1].changed_tilts.size(), 1u);
  EXPECT_GT(updates[2].scan->sweeps.size(), updates[0].scan->sweeps.size());
  EXPECT_EQ(out.repaints, 3);

  // The window ends the stream while it waits on the (virtual) clock, which
  // nothing advances any more: only the cancel can end the wait. The limit is
  // for a cancel that is not heard, and generous for a loaded machine.
  const auto asked = steady_clock::now();
  cancel->advance();
  task.join();
  EXPECT_LT(steady_clock::now() - asked, 60s);
  auto last = out.channel->try_recv();
  ASSERT_TRUE(last);
  const auto* ended = std::get_if<radar_fetch::LiveEnded>(&*last);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->site, "KLOT");
  EXPECT_EQ(ended->pane, 2u);
  EXPECT_EQ(ended->generation, generation);
  EXPECT_FALSE(out.channel->try_recv());
  EXPECT_EQ(log.count("live stream for"), 0u);
}

// The runtime's shutdown ends a stream that waits after its volume's last
// chunk for the next volume (a radar that stopped sending), as the window's
// cancel does: nothing else would ever wake it.
TEST(LiveStreamTask, TheRuntimesShutdownEndsAStreamWaitingForTheNextVolume) {
  GUSTLINE_REQUIRE_DATA(dir, "level2/chunks-KLOT");
  const auto real = real_chunks::load_real_live_volume(dir);
  ASSERT_TRUE(real);
  base::VirtualClock clock(real->uploaded.back() + 500ms);
  test_support::ObjectStoreServer store({std::string(radar_archive::kChunksBucket)}, &clock);
  real->publish(store);

  test_support::LogCapture log("warn");
  LiveStreamTaskCollected out;
  auto cancel = std::make_shared<LiveStreamCancel>();
  std::stop_source shutdown;
  std::thread task([&] {
    run_live_stream_task(out.reply,
                         {"KLOT", 1, std::make_shared<const radar_archive::RadarScan>(), cancel,
                          cancel->generation(), shutdown.get_token()},
                         clock);
  });
  // Joined, decoded, then asleep until the next volume's first look.
  ASSERT_TRUE(clock.wait_for_sleepers(1, 120s));
  shutdown.request_stop();
  task.join();
  std::optional<RadarFetchMessage> last;
  while (auto m = out.channel->try_recv()) last = std::move(m);
  ASSERT_TRUE(last);
  ASSERT_TRUE(std::holds_alternative<radar_fetch::LiveEnded>(*last));
  EXPECT_EQ(std::get<radar_fetch::LiveEnded>(*last).pane, 1u);
  EXPECT_EQ(log.count("live stream for"), 0u);
}

// A site that lists nothing is asked again for a while on the stream's
// clock (moved on here from one wait to the next), then the task ends.
TEST(LiveStreamTask, AFailedStartIsLoggedAndEnds) {
  base::VirtualClock clock(sys_days(2022y / March / 17) + 0h);
  test_support::ObjectStoreServer store({std::string(radar_archive::kChunksBucket)}, &clock);
  test_support::LogCapture log("warn");
  LiveStreamTaskCollected out;
  auto cancel = std::make_shared<LiveStreamCancel>();
  std::atomic<bool> ended{false};
  std::jthread task([&] {
    run_live_stream_task(out.reply, {"KLOT", 0, nullptr, cancel, cancel->generation()}, clock);
    ended = true;
  });
  // The stream's waits are the virtual clock's: each is stepped to as soon as
  // the stream sleeps on it, until the task ends by itself.
  test_support::wait_until(
      [&] {
        if (!ended) real_chunks::step_to_next_deadline(clock);
        return ended.load();
      },
      120s, 1ms);
  const bool ended_by_itself = ended;
  if (!ended_by_itself) cancel->advance();  // so the join below cannot hang
  task.join();
  ASSERT_TRUE(ended_by_itself) << "the task never ended";
  EXPECT_GE(clock.now() - base::SysTime(sys_days(2022y / March / 17)), dezova::kLiveStartPatience);
  auto m = out.channel->try_recv();
  ASSERT_TRUE(m);
  EXPECT_TRUE(std::holds_alternative<radar_fetch::LiveEnded>(*m));
  EXPECT_EQ(log.count("live stream for KLOT ended: "), 1u);
  EXPECT_EQ(out.repaints, 1);
}

TEST(LiveStreamCancelCell, TokensFollowTheCounter) {
  LiveStreamCancel cell;
  const auto first = cell.token_for(0);
  EXPECT_FALSE(first.stop_requested());
  EXPECT_TRUE(cell.token_for(7).stop_requested());
  EXPECT_EQ(cell.advance(), 1u);
  EXPECT_TRUE(first.stop_requested());
  EXPECT_FALSE(cell.token_for(1).stop_requested());
  EXPECT_TRUE(cell.token_for(0).stop_requested());
}

TEST(RadarMessages, LiveEndedClearsOnlyItsOwnStream) {
  // The window stopped the stream of generation 4 and started generation 5
  // on the same pane; the old stream's end arrives late.
  std::optional<LiveStreamRecord> record = LiveStreamRecord{"KLOT", 1, 5};
  EXPECT_FALSE(apply_live_ended(record, {"KLOT", 1, 4}));
  ASSERT_TRUE(record);
  EXPECT_FALSE(apply_live_ended(record, {"KLOT", 0, 5}));  // another pane
  ASSERT_TRUE(record);
  EXPECT_TRUE(apply_live_ended(record, {"KTLX", 1, 5}));  // the site is not compared
  EXPECT_FALSE(record);
  EXPECT_FALSE(apply_live_ended(record, {"KLOT", 1, 5}));
}

TEST(RadarMessages, OtherMessagesAreForAPaneThatStillShowsTheSite) {
  const std::vector<std::optional<std::string>> panes{"KLOT", std::nullopt, "KTLX"};
  struct Case {
    RadarFetchMessage message;
    bool applies;
  };
  const Case cases[] = {
      {radar_fetch::Unchanged{"KLOT", 0}, true},
      {radar_fetch::LoadFailed{"KLOT", "x", 2}, false},  // pane 2 moved to KTLX
      {radar_fetch::LoadFailed{"KTLX", "x", 2}, true},
      {radar_fetch::FrameList{"KLOT", {}, 1, {}}, false},  // no site
      {radar_fetch::Unchanged{"KLOT", 3}, false},          // no such pane
  };
  for (const auto& c : cases) EXPECT_EQ(message_for_current_pane(c.message, panes), c.applies);
  EXPECT_TRUE(is_incomplete_volume_error("decode: missing coverage pattern in KLOT20220317_000842_V06"));
  EXPECT_FALSE(is_incomplete_volume_error("download_file: not found"));
}

TEST(StatusLine, KeepsTheLastWrite) {
  set_status_line(true, "downloading voice (~60 MB)");
  auto line = status_line();
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->busy);
  EXPECT_EQ(line->text, "downloading voice (~60 MB)");
  set_status_line(std::string("voice ready"));
  line = status_line();
  ASSERT_TRUE(line);
  EXPECT_FALSE(line->busy);
  EXPECT_EQ(line->text, "voice ready");
}

}  // namespace
}  // namespace gustline
