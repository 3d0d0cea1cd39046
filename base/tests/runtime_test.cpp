#include "base/runtime.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/channel.hpp"
#include "base/thread_turns.hpp"
#include "test-support/thread_count.hpp"
#include "test-support/wait.hpp"

namespace {

using namespace std::chrono_literals;

TEST(Runtime, BlockingJobsRunInParallelAndReturnResults) {
  base::Runtime rt({.worker_threads = 1, .blocking_threads = 4});
  // Four jobs that each wait for all four: only a pool of four can finish them.
  std::latch all(4);
  std::vector<std::future<int>> futures;
  for (int i = 0; i < 4; ++i)
    futures.push_back(rt.spawn_blocking([&all, i] {
      all.arrive_and_wait();
      return i * 10;
    }));
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(futures[i].wait_for(10s), std::future_status::ready);
    EXPECT_EQ(futures[i].get(), i * 10);
  }
}

TEST(Runtime, ExceptionsReachTheFuture) {
  base::Runtime rt;
  auto f = rt.spawn_blocking([]() -> int { throw std::runtime_error("decode failed"); });
  try {
    f.get();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "decode failed");
  }
}

TEST(Runtime, ShutdownWaitsForRunningAndQueuedBlockingJobs) {
  std::atomic<int> done{0};
  std::atomic<bool> started{false};
  {
    base::Runtime rt({.worker_threads = 1, .blocking_threads = 1});
    rt.spawn_blocking([&] {
      started = true;
      std::this_thread::sleep_for(100ms);
      ++done;
    });
    rt.spawn_blocking([&] { ++done; });  // queued behind the first
    while (!started) std::this_thread::yield();
    rt.shutdown();
    EXPECT_EQ(done.load(), 2);
    // Work offered after shutdown is refused: its future breaks instead of hanging.
    auto late = rt.spawn_blocking([] { return 1; });
    EXPECT_THROW(late.get(), std::future_error);
    rt.shutdown();  // idempotent
  }
  EXPECT_EQ(done.load(), 2);
}

TEST(Runtime, ShutdownRequestsStopSoLongJobsEndEarly) {
  base::Runtime rt({.worker_threads = 1, .blocking_threads = 1});
  std::atomic<bool> saw_stop{false};
  std::atomic<bool> running{false};
  rt.spawn_blocking([&, token = rt.stop_token()] {
    running = true;
    while (!token.stop_requested()) std::this_thread::sleep_for(1ms);
    saw_stop = true;
  });
  while (!running) std::this_thread::yield();
  rt.shutdown();
  EXPECT_TRUE(saw_stop);
}

TEST(Runtime, SpawnAndTimersRunOnWorkers) {
  base::Runtime rt({.worker_threads = 2, .blocking_threads = 1});
  base::Channel<std::string> out;
  rt.spawn([&] { out.send("spawned"); });
  auto cancelled = rt.after(30ms, [&] { out.send("cancelled timer fired"); });
  cancelled->cancel();
  rt.after(60ms, [&] { out.send("timer"); });
  EXPECT_EQ(out.recv_for(5s), "spawned");
  EXPECT_EQ(out.recv_for(5s), "timer");
  EXPECT_FALSE(out.recv_for(100ms).has_value());
  EXPECT_EQ(rt.worker_threads(), 2);
}

TEST(Runtime, AThrowingTaskDoesNotStopTheWorkers) {
  base::Runtime rt({.worker_threads = 1, .blocking_threads = 1});
  base::Channel<int> out;
  rt.spawn([] { throw std::runtime_error("boom"); });
  rt.spawn([&] { out.send(1); });
  EXPECT_EQ(out.recv_for(5s), 1);
}

TEST(Runtime, IoContextServesAsioObjects) {
  base::Runtime rt({.worker_threads = 1, .blocking_threads = 1});
  asio::steady_timer timer(rt.io(), 10ms);
  std::promise<std::error_code> fired;
  timer.async_wait([&](std::error_code ec) { fired.set_value(ec); });
  auto f = fired.get_future();
  ASSERT_EQ(f.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(f.get());
}

// Threads of their own for long blocking work: each runs at once (a pool of
// one could not run both), sees the stop token, and shutdown joins them all,
// also the ones that ended long before.
TEST(Runtime, ThreadsOfTheirOwnAreJoinedAtShutdown) {
  const std::size_t before = test_support::process_thread_count();
  std::atomic<int> stopped{0};
  {
    base::Runtime rt({.worker_threads = 1, .blocking_threads = 1});
    std::latch both(2);
    for (int i = 0; i < 2; ++i)
      rt.spawn_thread([&](std::stop_token stop) {
        both.arrive_and_wait();
        while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
        ++stopped;
      });
    std::atomic<bool> quick{false};
    rt.spawn_thread([&](std::stop_token) { quick = true; });
    rt.spawn_thread([](std::stop_token) { throw std::runtime_error("a failing job"); });
    both.wait();
    rt.shutdown();
    EXPECT_EQ(stopped.load(), 2);
    EXPECT_TRUE(quick);
    // Offered after shutdown: dropped, never run.
    rt.spawn_thread([&](std::stop_token) { ++stopped; });
    EXPECT_EQ(stopped.load(), 2);
  }
  EXPECT_EQ(test_support::settle_thread_count(before), before);
}

// Lane jobs that hang (stalled downloads) hold at most the lane's width of
// the pool: other work still runs beside them, the waiting ones run as the
// hung ones end, and a key asked for again while it waits or runs is dropped.
TEST(BlockingLane, HungJobsHoldOnlyTheLanesWidthOfThePool) {
  base::Runtime rt({.worker_threads = 1, .blocking_threads = 3});
  base::BlockingLane lane(rt, 2);
  std::mutex m;
  std::condition_variable changed;
  bool release = false;
  int running = 0, most = 0, finished = 0;
  const auto hang = [&] {
    std::unique_lock lock(m);
    most = std::max(most, ++running);
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
    --running;
    ++finished;
    changed.notify_all();
  };
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(lane.spawn("frame " + std::to_string(i), hang));
  EXPECT_FALSE(lane.spawn("frame 4", hang)) << "waiting";
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(changed.wait_for(lock, 60s, [&] { return running == 2; }));
  }
  EXPECT_FALSE(lane.spawn("frame 0", hang)) << "running";
  // The pool's third thread is free for everything else.
  auto other = rt.spawn_blocking([] { return 7; });
  ASSERT_EQ(other.wait_for(60s), std::future_status::ready) << "the lane took the whole pool";
  EXPECT_EQ(other.get(), 7);
  {
    std::unique_lock lock(m);
    release = true;
    changed.notify_all();
    ASSERT_TRUE(changed.wait_for(lock, 60s, [&] { return finished == 5; }));
    EXPECT_EQ(most, 2);
  }
  // Ended keys may be asked for again, once the lane has let go of them
  // (just after their job returned).
  EXPECT_TRUE(test_support::wait_until([&] { return lane.spawn("frame 0", [] {}); }, 60s));
}

// A background lane's jobs run below the process, on threads of their own:
// with the whole pool held, they still run, at most the lane's width at
// once, each at a nice value above the one the test started with; a normal
// lane's job keeps the process's.
TEST(BlockingLane, BackgroundJobsRunBelowTheProcessBesideABusyPool) {
  errno = 0;
  const int inherited = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  ASSERT_EQ(errno, 0);
  base::Runtime rt({.worker_threads = 1, .blocking_threads = 1});
  std::mutex m;
  std::condition_variable changed;
  bool release_pool = false, release_lane = false;
  int running = 0, most = 0;
  std::vector<int> nice_seen;
  auto pool = rt.spawn_blocking([&] {
    std::unique_lock lock(m);
    changed.wait(lock, [&] { return release_pool; });
  });
  base::BlockingLane background(rt, 2, base::LanePriority::Background);
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(background.spawn("frame " + std::to_string(i), [&] {
      const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
      std::unique_lock lock(m);
      nice_seen.push_back(nice);
      most = std::max(most, ++running);
      changed.notify_all();
      changed.wait(lock, [&] { return release_lane; });
      --running;
    }));
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(changed.wait_for(lock, 60s, [&] { return running == 2; }))
        << "the held pool kept the lane back";
    release_lane = true;
    changed.notify_all();
    ASSERT_TRUE(changed.wait_for(lock, 60s, [&] { return nice_seen.size() == 4 && running == 0; }));
    EXPECT_EQ(most, 2);
    for (const int nice : nice_seen) EXPECT_EQ(nice, std::min(19, inherited + 10));
    release_pool = true;
    changed.notify_all();
  }
  ASSERT_EQ(pool.wait_for(60s), std::future_status::ready);
  base::BlockingLane normal(rt, 1);
  std::promise<int> seen;
  auto nice = seen.get_future();
  EXPECT_TRUE(normal.spawn(
      "newest", [&] { seen.set_value(::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()))); }));
  ASSERT_EQ(nice.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(nice.get(), inherited);
}

// Short turns for one thread: its own slice changes, its nice value stays,
// and a thread it starts afterwards has the usual slice.
TEST(ThreadTurns, AThreadAsksShortTurnsAndWhatItStartsKeepsTheUsualOnes) {
  struct Seen {
    bool asked = false;
    std::optional<std::chrono::microseconds> usual, own, child;
    int nice_before = 0, nice_after = 0, child_nice = 0;
  } seen;
  const auto nice_now = [] { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); };
  // A thread of its own, so the test's thread keeps its turns.
  std::thread([&] {
    seen.usual = base::this_threads_slice();
    seen.nice_before = nice_now();
    seen.asked = base::ask_short_turns_for_this_thread(std::chrono::microseconds(1000));
    seen.own = base::this_threads_slice();
    seen.nice_after = nice_now();
    std::thread([&] {
      seen.child = base::this_threads_slice();
      seen.child_nice = nice_now();
    }).join();
  }).join();
  if (!seen.asked) {
    EXPECT_EQ(seen.own, seen.usual) << "a refused ask changed the slice";
    GTEST_SKIP() << "this kernel offers fair threads no slice of their own (Linux 6.12 and later do)";
  }
  ASSERT_TRUE(seen.usual && seen.own && seen.child);
  EXPECT_EQ(*seen.own, std::chrono::microseconds(1000));
  EXPECT_EQ(seen.nice_after, seen.nice_before);
  EXPECT_EQ(*seen.child, *seen.usual) << "the started thread inherited the short turns";
  EXPECT_EQ(seen.child_nice, seen.nice_before);
}

}  // namespace
