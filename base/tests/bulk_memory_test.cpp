#include "base/bulk_memory.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define BULK_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BULK_TEST_ASAN 1
#endif
#endif
#ifdef BULK_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

using base::BulkArena;

TEST(HugePageMapping, StartsOnAHugePageAndRoundsUp) {
  const base::HugePageMapping m(3 << 20);
  ASSERT_NE(m.data(), nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m.data()) % base::kHugePageBytes, 0u);
  EXPECT_EQ(m.size(), 2 * base::kHugePageBytes);
  // Fresh memory reads as zero and is writable to its last byte.
  EXPECT_EQ(m.data()[0], 0);
  m.data()[m.size() - 1] = 7;
  EXPECT_EQ(m.data()[m.size() - 1], 7);
  EXPECT_EQ(base::HugePageMapping(0).data(), nullptr);
}

TEST(BulkArena, WritersOnManyThreadsGetBlocksOfTheirOwn) {
  // Eight writers fill blocks of different sizes, the large ones past half a
  // chunk; afterwards every piece still holds its own writer's bytes.
  BulkArena arena(std::size_t{2} << 20);
  struct Piece {
    std::shared_ptr<const void> owner;
    std::span<std::uint8_t> bytes;
    std::uint8_t mark;
  };
  std::vector<std::vector<Piece>> pieces(8);
  std::vector<std::thread> writers;
  for (std::size_t w = 0; w < pieces.size(); ++w) {
    writers.emplace_back([&, w] {
      for (std::size_t k = 0; k < 40; ++k) {
        const std::size_t a = 1 + (w * 7919 + k * 104729) % 5000, b = k % 5 == 0 ? 1'500'000 : 3;
        BulkArena::Block block = arena.reserve(BulkArena::room_for(a) + BulkArena::room_for(b));
        for (const std::size_t n : {a, b}) {
          const auto mark = static_cast<std::uint8_t>(w * 40 + k);
          auto bytes = block.take(n);
          std::memset(bytes.data(), mark, n);
          pieces[w].push_back({block.owner(), bytes, mark});
        }
        EXPECT_THROW(block.take(1), std::bad_alloc);  // nothing past the reservation
      }
    });
  }
  for (auto& t : writers) t.join();
  for (const auto& list : pieces) {
    for (const auto& p : list) {
      bool intact = true;
      for (const auto byte : p.bytes) intact = intact && byte == p.mark;
      EXPECT_TRUE(intact) << "piece of " << p.bytes.size() << " bytes marked " << int{p.mark};
    }
  }
}

// Takes every mapping the pool holds and keeps it until the holder goes, so
// that a test sees the pool empty whatever ran before it.
std::vector<std::shared_ptr<const void>> drain_pool() {
  std::vector<std::shared_ptr<const void>> held;
  BulkArena arena(base::kHugePageBytes);
  // Over half a chunk gets a mapping of its own: the pool gives any it has.
  while (base::bulk_pool_bytes() > 0 && held.size() < 1000)
    held.push_back(arena.reserve(base::kHugePageBytes / 2 + 1).owner());
  return held;
}

TEST(BulkArena, ABlockOutlivesItsArenaAndItsChunkIsReused) {
  const auto held = drain_pool();
  ASSERT_EQ(base::bulk_pool_bytes(), 0u);
  std::shared_ptr<const void> owner;
  std::span<std::uint8_t> piece;
  constexpr std::size_t kChunk = std::size_t{4} << 20;
  {
    BulkArena arena(kChunk);
    auto block = arena.reserve(BulkArena::room_for(100));
    piece = block.take(100);
    std::memset(piece.data(), 0xAB, piece.size());
    owner = block.owner();
  }
  EXPECT_EQ(piece[99], 0xAB);
  owner.reset();
  // The released chunk waits in the pool, and the next arena takes it from there.
  EXPECT_EQ(base::bulk_pool_bytes(), kChunk);
  BulkArena next(kChunk);
  auto block = next.reserve(64);
  EXPECT_EQ(base::bulk_pool_bytes(), 0u);
  EXPECT_EQ(next.reserve(0).owner(), nullptr);
}

TEST(BulkArena, ThePoolKeepsNoMoreThanItsCap) {
  // Release far more than the cap at once: the pool keeps at most its cap.
  std::vector<std::shared_ptr<const void>> owners;
  BulkArena arena;
  for (std::size_t i = 0; i < base::kBulkPoolCapBytes / (std::size_t{4} << 20) + 8; ++i)
    owners.push_back(arena.reserve(std::size_t{3} << 20).owner());
  owners.clear();
  EXPECT_LE(base::bulk_pool_bytes(), base::kBulkPoolCapBytes);
  EXPECT_GT(base::bulk_pool_bytes(), base::kBulkPoolCapBytes / 2);
}

#ifdef BULK_TEST_ASAN
TEST(BulkArena, AnUnmappedChunkLeavesNoPoisonBehind) {
  // Fill the pool to its cap, then release one chunk more: it is unmapped,
  // and whoever maps that range next must be able to read it.
  const auto held = drain_pool();
  // Three of four megabytes: each reservation gets a chunk of its own.
  BulkArena arena(std::size_t{4} << 20);
  std::vector<std::shared_ptr<const void>> filling;
  for (std::size_t i = 0; i < base::kBulkPoolCapBytes / (std::size_t{4} << 20); ++i)
    filling.push_back(arena.reserve(std::size_t{3} << 20).owner());
  auto extra = arena.reserve(std::size_t{3} << 20);
  std::uint8_t* const at = extra.take(16).data();
  filling.clear();
  ASSERT_EQ(base::bulk_pool_bytes(), base::kBulkPoolCapBytes);
  extra = {};
  void* again = mmap(at, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  ASSERT_EQ(again, at) << "the range was not unmapped";
  EXPECT_FALSE(__asan_region_is_poisoned(again, 4096));
  munmap(again, 4096);
}

TEST(BulkArena, AReadPastAPieceIsCaught) {
  BulkArena arena;
  auto block = arena.reserve(BulkArena::room_for(13) + BulkArena::room_for(8));
  const auto first = block.take(13);
  const auto second = block.take(8);
  EXPECT_FALSE(__asan_address_is_poisoned(first.data() + 12));
  EXPECT_TRUE(__asan_address_is_poisoned(first.data() + 13));
  EXPECT_TRUE(__asan_address_is_poisoned(second.data() - 1));
  EXPECT_TRUE(__asan_address_is_poisoned(second.data() + 8));
}
#endif

}  // namespace
