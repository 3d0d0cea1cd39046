#include "base/bulk_memory.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define GUSTLINE_BULK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GUSTLINE_BULK_ASAN 1
#endif
#endif

#ifdef GUSTLINE_BULK_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace base {

namespace {

#ifdef GUSTLINE_BULK_ASAN
constexpr std::size_t kGuardBytes = 16;
void poison(void* p, std::size_t n) { ASAN_POISON_MEMORY_REGION(p, n); }
void unpoison(void* p, std::size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
#else
constexpr std::size_t kGuardBytes = 0;
void poison(void*, std::size_t) {}
void unpoison(void*, std::size_t) {}
#endif

constexpr std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// The address range may be mapped again by anyone: it must not keep the
// poison a chunk left on it.
void unmap(std::uint8_t* data, std::size_t size) {
  unpoison(data, size);
  munmap(data, size);
}

}  // namespace

HugePageMapping::HugePageMapping(std::size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX / 2) return;
  const std::size_t size = round_up(bytes, kHugePageBytes);
  // Map one huge page more, then give back the unaligned ends.
  const std::size_t span = size + kHugePageBytes;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = round_up(start, kHugePageBytes);
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t end = start + span;
  if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  data_ = reinterpret_cast<std::uint8_t*>(aligned);
  size_ = size;
  // Only advice: where the kernel gives no huge pages the mapping works the same.
  madvise(data_, size_, MADV_HUGEPAGE);
}

HugePageMapping::HugePageMapping(HugePageMapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

HugePageMapping& HugePageMapping::operator=(HugePageMapping&& other) noexcept {
  if (this != &other) {
    if (data_) unmap(data_, size_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

HugePageMapping::~HugePageMapping() {
  if (data_) unmap(data_, size_);
}

namespace {

class Pool {
 public:
  HugePageMapping take(std::size_t size) {
    std::lock_guard lock(mutex_);
    // The smallest mapping that fits, so a large one stays for a large request.
    auto best = free_.end();
    for (auto it = free_.begin(); it != free_.end(); ++it) {
      if (it->size() >= size && (best == free_.end() || it->size() < best->size())) best = it;
    }
    if (best == free_.end()) return {};
    HugePageMapping m = std::move(*best);
    free_.erase(best);
    held_ -= m.size();
    return m;
  }
  void give(HugePageMapping m) {
    std::lock_guard lock(mutex_);
    if (held_ + m.size() > kBulkPoolCapBytes) return;  // unmapped on the way out
    held_ += m.size();
    free_.push_back(std::move(m));
  }
  std::size_t held() {
    std::lock_guard lock(mutex_);
    return held_;
  }

 private:
  std::mutex mutex_;
  std::vector<HugePageMapping> free_;
  std::size_t held_ = 0;
};

// Never destroyed: chunks still alive at exit give themselves back to it.
Pool& pool() {
  static Pool* p = new Pool;
  return *p;
}

}  // namespace

class BulkChunk {
 public:
  explicit BulkChunk(std::size_t size) : m_(pool().take(size)) {
    if (!m_.data()) m_ = HugePageMapping(size);
    if (!m_.data()) throw std::bad_alloc();
    // Nothing is readable until a block hands it out.
    poison(m_.data(), m_.size());
  }
  ~BulkChunk() {
    poison(m_.data(), m_.size());
    pool().give(std::move(m_));
  }
  BulkChunk(const BulkChunk&) = delete;
  BulkChunk& operator=(const BulkChunk&) = delete;

  std::uint8_t* data() const { return m_.data(); }
  std::size_t size() const { return m_.size(); }

 private:
  HugePageMapping m_;
};

std::size_t BulkArena::room_for(std::size_t n) { return round_up(n, 8) + kGuardBytes; }

std::span<std::uint8_t> BulkArena::Block::take(std::size_t n) {
  const std::size_t room = room_for(n);
  if (room > left_) throw std::bad_alloc();
  std::uint8_t* p = next_;
  next_ += room;
  left_ -= room;
  unpoison(p, n);
  return {p, n};
}

BulkArena::BulkArena(std::size_t chunk_bytes)
    : chunk_bytes_(round_up(std::max<std::size_t>(chunk_bytes, 1), kHugePageBytes)) {}

BulkArena::Block BulkArena::reserve(std::size_t bytes) {
  Block block;
  if (bytes == 0) return block;
  std::shared_ptr<BulkChunk> chunk;
  std::uint8_t* at = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (bytes > chunk_bytes_ / 2) {
      // A large block gets a chunk of its own rather than waste the tail of the current one.
      chunk = std::make_shared<BulkChunk>(round_up(std::max<std::size_t>(bytes, 1), kHugePageBytes));
      at = chunk->data();
    } else {
      if (!current_ || current_->size() - used_ < bytes) {
        current_ = std::make_shared<BulkChunk>(chunk_bytes_);
        used_ = 0;
      }
      chunk = current_;
      at = chunk->data() + used_;
      used_ += bytes;
    }
  }
  block.next_ = at;
  block.left_ = bytes;
  block.owner_ = std::move(chunk);
  return block;
}

std::size_t bulk_pool_bytes() { return pool().held(); }

}  // namespace base
