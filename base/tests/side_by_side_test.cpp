#include "base/side_by_side.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

// What the jobs of a batch saw, for waits on a condition with a generous limit.
struct Board {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::size_t> started, finished;

  template <class Pred>
  bool wait_for(Pred pred) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(20), [&] { return pred(); });
  }
  void mark(std::set<std::size_t>& set, std::size_t i) {
    {
      std::lock_guard lock(mutex);
      set.insert(i);
    }
    changed.notify_all();
  }
};

TEST(SideBySide, ValuesComeInOrderWhileLaterJobsFinishFirst) {
  // Each job but the last waits until every later one is done: one by one
  // this never ends, side by side the values still come in index order.
  for (const std::size_t n : {1u, 2u, 4u}) {
    Board board;
    std::vector<std::size_t> order;
    std::vector<bool> waited_out;
    base::for_each_side_by_side(
        n, n,
        [&](std::size_t i) {
          board.mark(board.started, i);
          const bool ok = board.wait_for([&] {
            for (std::size_t j = i + 1; j < n; ++j)
              if (!board.finished.contains(j)) return false;
            return true;
          });
          board.mark(board.finished, i);
          return std::pair{i * 10, ok};
        },
        [&](std::size_t i, std::pair<std::size_t, bool> value) {
          EXPECT_EQ(value.first, i * 10);
          order.push_back(i);
          waited_out.push_back(value.second);
        });
    std::vector<std::size_t> expected(n);
    for (std::size_t i = 0; i < n; ++i) expected[i] = i;
    EXPECT_EQ(order, expected) << n << " jobs";
    EXPECT_EQ(waited_out, std::vector<bool>(n, true)) << n << " jobs ran one after another";
  }
}

TEST(SideBySide, NoMoreThanTheWidthRunsOrWaitsAheadOfTheFirst) {
  struct Case {
    std::size_t n, width, bound;
  };
  for (const Case c : {Case{10, 3, 3}, Case{10, 1, 1}, Case{5, 0, 1}, Case{3, 8, 3}}) {
    Board board;
    std::atomic<std::size_t> running = 0, most = 0;
    std::vector<std::size_t> seen_when_first_ran;
    base::for_each_side_by_side(
        c.n, c.width,
        [&](std::size_t i) {
          const std::size_t now = ++running;
          for (std::size_t m = most; now > m && !most.compare_exchange_weak(m, now);) {
          }
          board.mark(board.started, i);
          if (i == 0) {
            // The first job holds back the caller: the others may start only
            // while they stay within the width of it.
            board.wait_for([&] { return board.started.size() >= c.bound; });
            std::lock_guard lock(board.mutex);
            seen_when_first_ran.assign(board.started.begin(), board.started.end());
          }
          --running;
          return i;
        },
        [&](std::size_t, std::size_t) {});
    EXPECT_LE(most.load(), c.bound) << c.n << " jobs, width " << c.width;
    ASSERT_FALSE(seen_when_first_ran.empty());
    EXPECT_LT(seen_when_first_ran.back(), c.bound) << c.n << " jobs, width " << c.width;
    EXPECT_EQ(board.started.size(), c.n);
  }
}

TEST(SideBySide, AThrowingJobEndsTheCallAfterTheValuesBeforeIt) {
  std::vector<std::size_t> handed;
  EXPECT_THROW(base::for_each_side_by_side(
                   6, 1,
                   [](std::size_t i) -> std::size_t {
                     if (i == 3) throw std::runtime_error("job 3");
                     return i;
                   },
                   [&](std::size_t i, std::size_t) { handed.push_back(i); }),
               std::runtime_error);
  EXPECT_EQ(handed, (std::vector<std::size_t>{0, 1, 2}));
}

TEST(SideBySide, AThrowingReceiverStopsTheJobsNotStarted) {
  std::atomic<std::size_t> ran = 0;
  EXPECT_THROW(base::for_each_side_by_side(
                   50, 2, [&](std::size_t i) { return ++ran, i; },
                   [&](std::size_t i, std::size_t) {
                     if (i == 1) throw std::logic_error("receiver");
                   }),
               std::logic_error);
  // Values 0 and 1 are handed over; at most two more run ahead of them.
  EXPECT_LE(ran.load(), 4u);
}

}  // namespace
