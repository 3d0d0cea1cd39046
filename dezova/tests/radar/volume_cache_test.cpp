/*
 * Exercises a byte-budgeted cache: eviction by recent use, failures that are not kept, and one
 * download shared by overlapping callers. Each test passes get a key and a fetch callback, and
 * counts the callback's runs to tell a hit from a download. The threaded test holds its fetch on a
 * condition variable until the other callers are waiting, so the overlap does not hang on timing.
 */
#include "dezova/radar/volume_cache.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "test-support/wait.hpp"

namespace dezova {
namespace {

radar_archive::Bytes bytes_of(std::size_t n, std::uint8_t fill) {
  return radar_archive::Bytes(n, fill);
}

// Fetches that count themselves and answer `n` bytes of `fill`.
struct CountingFetch {
  // One counter serves every fetch made by of(), which captures this, so the struct must outlive
  // those callbacks.
  std::atomic<int> calls{0};
  VolumeCache::Fetch of(std::size_t n, std::uint8_t fill) {
    return [this, n, fill]() -> base::Result<radar_archive::Bytes> {
      ++calls;
      return bytes_of(n, fill);
    };
  }
};

TEST(VolumeCache, KeepsTheMostRecentlyUsedWithinItsBudget) {
  VolumeCache cache(10);
  CountingFetch fetch;
  ASSERT_TRUE(cache.get("a", fetch.of(4, 1)));
  ASSERT_TRUE(cache.get("b", fetch.of(4, 2)));
  // "a" used again: "b" is now the oldest.
  const auto again = cache.get("a", fetch.of(4, 9));
  ASSERT_TRUE(again);
  // The second fetch for "a" would have filled with 9, so reading 1 shows it never ran.
  EXPECT_EQ((**again)[0], 1) << "a hit answers the kept bytes, not a new fetch";
  EXPECT_EQ(fetch.calls, 2);
  // 4 + 4 + 4 = 12 exceeds the budget of 10; dropping "b" alone brings it back to 8.
  ASSERT_TRUE(cache.get("c", fetch.of(4, 3)));
  struct Case {
    const char* key;
    bool kept;
  };
  for (const auto& c : {Case{"a", true}, Case{"b", false}, Case{"c", true}})
    EXPECT_EQ(cache.contains(c.key), c.kept) << c.key;
  EXPECT_EQ(cache.bytes(), 8u);
  // A volume larger than the whole budget is answered but displaces nothing.
  const auto huge = cache.get("huge", fetch.of(11, 4));
  ASSERT_TRUE(huge);
  EXPECT_EQ((*huge)->size(), 11u);
  EXPECT_FALSE(cache.contains("huge"));
  EXPECT_TRUE(cache.contains("a"));
  EXPECT_TRUE(cache.contains("c"));
  // Forgotten bytes are fetched afresh.
  cache.forget("c");
  EXPECT_EQ(cache.bytes(), 4u);
  const int before = fetch.calls;
  ASSERT_TRUE(cache.get("c", fetch.of(4, 5)));
  EXPECT_EQ(fetch.calls, before + 1);
}

TEST(VolumeCache, AFailureIsNotKept) {
  VolumeCache cache(1 << 20);
  int calls = 0;
  const auto failing = [&]() -> base::Result<radar_archive::Bytes> {
    ++calls;
    return base::fail("download_file: 503");
  };
  for (int i = 0; i < 2; ++i) {
    const auto r = cache.get("v", failing);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "download_file: 503");
  }
  // Two calls for two gets: the first error was not remembered.
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(cache.contains("v"));
  EXPECT_EQ(cache.bytes(), 0u);
  // A fetch that throws fails its caller and leaves nothing in flight.
  const auto thrown = cache.get("v", []() -> base::Result<radar_archive::Bytes> { throw std::runtime_error("x"); });
  EXPECT_FALSE(thrown);
  // Were the key still marked as in flight, this get would wait on a download that had already
  // ended.
  CountingFetch fetch;
  EXPECT_TRUE(cache.get("v", fetch.of(3, 1)));
  EXPECT_EQ(fetch.calls, 1);
}

// Callers that ask while a download is under way wait for it and share its
// answer, success or failure: one fetch however many ask.
TEST(VolumeCache, CallersDuringADownloadWaitForIt) {
  for (const bool succeeds : {true, false}) {
    VolumeCache cache(1 << 20);
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<int> calls{0};
    const VolumeCache::Fetch slow = [&]() -> base::Result<radar_archive::Bytes> {
      ++calls;
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return release; });
      if (!succeeds) return base::fail("bucket unreachable");
      return bytes_of(16, 7);
    };
    constexpr int kCallers = 6;
    // Sized before any thread starts, so each thread writes its own element and the vector never
    // reallocates.
    std::vector<base::Result<VolumeCache::Bytes>> results(kCallers, base::fail("not run"));
    std::vector<std::thread> threads;
    threads.emplace_back([&] { results[0] = cache.get("KTLX_V06", slow); });
    // The first caller must be inside the fetch before the others start, so that they find a
    // download under way.
    ASSERT_TRUE(test_support::wait_until([&] { return calls == 1; }, std::chrono::seconds(30)));
    for (int i = 1; i < kCallers; ++i) threads.emplace_back([&, i] { results[i] = cache.get("KTLX_V06", slow); });
    // Releasing before all five wait could let a late caller miss the download; in the failure
    // case it would fetch again and calls would reach 2.
    ASSERT_TRUE(test_support::wait_until([&] { return cache.waiting() == kCallers - 1; }, std::chrono::seconds(30)));
    {
      // Setting the flag under the mutex keeps the change from slipping between the fetch's check
      // and its sleep.
      std::lock_guard lock(m);
      release = true;
    }
    cv.notify_all();
    // Joining first makes the plain results vector readable here without a lock.
    for (auto& t : threads) t.join();
    EXPECT_EQ(calls, 1) << (succeeds ? "success" : "failure");
    for (const auto& r : results) {
      ASSERT_EQ(r.has_value(), succeeds);
      if (succeeds)
        EXPECT_EQ(r->get(), results[0]->get()) << "every caller shares the one copy";
      else
        EXPECT_EQ(r.error(), "bucket unreachable");
    }
    EXPECT_EQ(cache.contains("KTLX_V06"), succeeds);
    EXPECT_EQ(cache.waiting(), 0u);
  }
}

}  // namespace
}  // namespace dezova
