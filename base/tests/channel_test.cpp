/*
 * Pins the channel's promises between threads: values arrive once and in each sender's order, and
 * closing it stops new sends, leaves queued values readable and ends a blocked recv.
 */
#include "base/channel.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

TEST(Channel, EveryValueFromConcurrentSendersArrivesOnceInPerSenderOrder) {
  auto ch = base::make_channel<std::pair<int, int>>();
  constexpr int kSenders = 8, kEach = 5000;
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s)
    senders.emplace_back([&, s] {
      for (int i = 0; i < kEach; ++i) ASSERT_TRUE(ch->send({s, i}));
    });

  // The number due next from each sender; a lost, repeated or swapped value breaks the match.
  // Order between different senders is left open.
  std::vector<int> next(kSenders, 0);
  int received = 0;
  while (received < kSenders * kEach) {
    auto v = ch->recv_for(std::chrono::seconds(5));
    ASSERT_TRUE(v.has_value()) << "stalled after " << received;
    ASSERT_EQ(v->second, next[v->first]) << "sender " << v->first << " out of order";
    ++next[v->first];
    ++received;
  }
  for (auto& t : senders) t.join();
  EXPECT_FALSE(ch->try_recv().has_value());
}

TEST(Channel, CloseRefusesSendsButKeepsQueuedValues) {
  base::Channel<std::string> ch;
  EXPECT_FALSE(ch.try_recv().has_value());
  ASSERT_TRUE(ch.send("a"));
  ASSERT_TRUE(ch.send("b"));
  ch.close();
  EXPECT_TRUE(ch.closed());
  EXPECT_FALSE(ch.send("c"));
  EXPECT_EQ(ch.recv(), "a");
  EXPECT_EQ(ch.try_recv(), "b");
  // Closed and empty: recv returns at once instead of blocking.
  EXPECT_FALSE(ch.recv().has_value());
}

TEST(Channel, CloseWakesABlockedReceiver) {
  base::Channel<int> ch;
  std::thread closer([&] {
    // Gives the main thread time to block in recv. Should close come first, recv still returns
    // empty, so the test cannot fail on timing.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ch.close();
  });
  EXPECT_FALSE(ch.recv().has_value());
  closer.join();
}

}  // namespace
