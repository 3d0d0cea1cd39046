// Work handed off the frame: the answer taken once and only the newest
// start's, a job that throws, no runtime; writes one at a time with the
// newest last, and queued writes never dropped.

#include "app/tasks/off_frame.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "test-support/pool_hold.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

// A pool of `threads` whose first thread is held until release().
// A blocking pool of `threads` threads, each held until release(): work
// handed to it waits, whichever thread would take it.
struct OffFramePool {
  explicit OffFramePool(int threads = 1) : runtime(base::RuntimeOptions{1, threads}) {
    for (int i = 0; i < threads; ++i) holds.push_back(std::make_unique<test_support::PoolHold>(runtime));
  }
  ~OffFramePool() { release(); }
  void release() {
    for (auto& h : holds) h->release();
  }
  base::Runtime runtime;
  std::vector<std::unique_ptr<test_support::PoolHold>> holds;
};

TEST(OffFrameJob, OnlyTheNewestStartsAnswerIsTakenAndOnce) {
  OffFramePool pool;
  std::atomic<int> repaints = 0;
  const OffFrameRunner runner{&pool.runtime, [&] { ++repaints; }};
  OffFrameJob<std::shared_ptr<const std::string>> job;
  EXPECT_FALSE(job.pending());
  EXPECT_FALSE(job.take());
  job.start(
      runner, [] { return std::make_shared<const std::string>("first"); }, nullptr);
  job.start(
      runner, [] { return std::make_shared<const std::string>("second"); }, nullptr);
  EXPECT_TRUE(job.pending());
  EXPECT_FALSE(job.take()) << "nothing runs while the pool is held";
  pool.release();
  std::optional<std::shared_ptr<const std::string>> answer;
  ASSERT_TRUE(test_support::wait_until([&] { return bool(answer = job.take()); }, 60s, 1ms));
  ASSERT_TRUE(*answer);
  EXPECT_EQ(**answer, "second");
  EXPECT_FALSE(job.pending());
  EXPECT_FALSE(job.take()) << "taken once";
  pool.runtime.shutdown();  // the first job has ended too
  EXPECT_FALSE(job.take()) << "the first start's answer is never seen";
  EXPECT_EQ(repaints.load(), 2) << "each finished job asks for a frame";
}

TEST(OffFrameJob, ADroppedJobThrowingJobsAndNoRuntime) {
  {
    OffFramePool pool;
    OffFrameJob<int> job;
    job.start(
        {&pool.runtime, {}}, [] { return 1; }, -1);
    job.drop();
    EXPECT_FALSE(job.pending());
    pool.release();
    pool.runtime.shutdown();
    EXPECT_FALSE(job.take());
  }
  {
    OffFramePool pool;
    pool.release();
    OffFrameJob<int> job;
    job.start(
        {&pool.runtime, {}}, []() -> int { throw std::runtime_error("bad volume"); }, -1);
    std::optional<int> answer;
    ASSERT_TRUE(test_support::wait_until([&] { return bool(answer = job.take()); }, 60s, 1ms));
    EXPECT_EQ(*answer, -1) << "a job that throws answers its failure";
  }
  OffFrameJob<int> job;
  job.start(
      {}, [] { return 7; }, -1);
  EXPECT_EQ(job.take(), 7) << "without a runtime the answer is there at once";
}

TEST(OffFrameWriter, WritesOneAtATimeAndTheNewestLast) {
  OffFramePool pool(2);
  OffFrameWriter writer;
  std::mutex mutex;
  std::vector<std::string> written;
  std::atomic<int> running = 0, most = 0;
  std::promise<void> first_may_end;
  std::atomic<bool> first_started = false;
  const auto write = [&](std::string what, bool hold) {
    return [&, what, hold] {
      most = std::max(most.load(), ++running);
      if (hold) {
        first_started = true;
        first_may_end.get_future().wait();
      }
      {
        std::lock_guard lock(mutex);
        written.push_back(what);
      }
      --running;
    };
  };
  // Three while the pool is held: only the newest is written.
  writer.post(&pool.runtime, write("a", false));
  writer.post(&pool.runtime, write("b", false));
  writer.post(&pool.runtime, write("c", true));
  pool.release();
  ASSERT_TRUE(test_support::wait_until([&] { return first_started.load(); }, 60s, 1ms));
  // Two while "c" is being written, on a pool with a thread free.
  writer.post(&pool.runtime, write("d", false));
  writer.post(&pool.runtime, write("e", false));
  first_may_end.set_value();
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        std::lock_guard lock(mutex);
        return written.size() >= 2;
      },
      60s, 1ms));
  pool.runtime.shutdown();
  EXPECT_EQ(written, (std::vector<std::string>{"c", "e"}));
  EXPECT_EQ(most.load(), 1) << "two writes overlapped";

  std::vector<int> at_once;
  OffFrameWriter inline_writer;
  inline_writer.post(nullptr, [&] { at_once.push_back(1); });
  EXPECT_EQ(at_once, std::vector<int>{1});
}

// Writes of files each of their own: every queued one is written, in the
// order asked, and a posted one replaces only the posts still waiting.
TEST(OffFrameWriter, QueuedWritesAreAllWrittenInOrder) {
  std::vector<std::function<void()>> started;
  OffFrameWriter writer;
  writer.set_spawn([&](std::function<void()> job) { started.push_back(std::move(job)); });
  std::vector<std::string> written;
  const auto write = [&](std::string what) { return [&, what] { written.push_back(what); }; };
  writer.queue(nullptr, write("REF.pal"));
  writer.post(nullptr, write("state 1"));
  writer.queue(nullptr, write("VEL.pal"));
  writer.post(nullptr, write("state 2"));
  writer.queue(nullptr, write("van.png"));
  ASSERT_EQ(started.size(), 1u) << "one job at a time";
  EXPECT_TRUE(written.empty()) << "nothing is written before the job runs";
  EXPECT_TRUE(writer.busy());
  started[0]();
  EXPECT_EQ(written, (std::vector<std::string>{"REF.pal", "VEL.pal", "state 2", "van.png"}));
  EXPECT_FALSE(writer.busy());
}

}  // namespace
}  // namespace gustline
