#pragma once
// Memory for bulk data that is written once and then only read, such as the
// gate words of a decoded volume. Filling 40 MB of fresh small-page memory
// costs ten thousand page faults, which made the first volume a process
// decodes twice as slow as the next. Chunks here start on 2 MiB boundaries
// and are advised for transparent huge pages, so the kernel fills them a huge
// page at a time where it allows that; a released chunk goes back to a small
// process-wide pool, so a process that decodes one volume after another
// touches no new memory at all.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

namespace base {

// The size of a huge page, by which mappings here are aligned and sized.
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// A private anonymous mapping that starts on a huge-page boundary, rounded up
// to whole huge pages and advised for them; unmapped with the object. Fresh
// memory reads as zero. Empty (no data) when the system has none to give.
class HugePageMapping {
 public:
  HugePageMapping() = default;
  explicit HugePageMapping(std::size_t bytes);
  HugePageMapping(HugePageMapping&& other) noexcept;
  HugePageMapping& operator=(HugePageMapping&& other) noexcept;
  HugePageMapping(const HugePageMapping&) = delete;
  HugePageMapping& operator=(const HugePageMapping&) = delete;
  ~HugePageMapping();

  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

class BulkChunk;

// Hands out blocks carved from shared chunks. Thread-safe: writers on many
// threads reserve their blocks from one arena. A block stays valid as long as
// any copy of its owner lives, whatever happens to the arena.
class BulkArena {
 public:
  // Consecutive pieces of one reservation, for one writer.
  class Block {
   public:
    Block() = default;
    // The next `n` bytes of the block: writable by the caller until it shares
    // them. Under AddressSanitizer a guard follows each piece, so a read past
    // one piece is reported instead of landing in its neighbour.
    std::span<std::uint8_t> take(std::size_t n);
    // Keeps the block's memory alive.
    const std::shared_ptr<const void>& owner() const { return owner_; }

   private:
    friend class BulkArena;
    std::shared_ptr<const void> owner_;
    std::uint8_t* next_ = nullptr;
    std::size_t left_ = 0;
  };

  // Room a piece of `n` bytes takes in a reservation, its alignment and guard included.
  static std::size_t room_for(std::size_t n);

  // `chunk_bytes` is rounded up to whole huge pages.
  explicit BulkArena(std::size_t chunk_bytes = std::size_t{8} << 20);

  // A block of `bytes`: the sum of room_for() over the pieces it will hold.
  Block reserve(std::size_t bytes);

 private:
  std::size_t chunk_bytes_;
  std::mutex mutex_;
  std::shared_ptr<BulkChunk> current_;
  std::size_t used_ = 0;
};

// Bytes of released chunks the pool holds for reuse, and its cap.
std::size_t bulk_pool_bytes();
inline constexpr std::size_t kBulkPoolCapBytes = std::size_t{64} << 20;

}  // namespace base
