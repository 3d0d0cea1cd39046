#include "base/decompress.hpp"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <memory>
#include <utility>

#include "base/bulk_memory.hpp"
#include "base/bzip2_reader.hpp"

namespace base {
namespace {

// zlib and bzip2 count in unsigned int: feed and fill them at most this much at a time.
constexpr std::size_t kMaxSlice = std::size_t{1} << 30;
constexpr std::size_t kDefaultFirstSize = std::size_t{64} << 10;

enum class Step : std::uint8_t { progress, end, stalled, corrupt, failed };

// Blocks of a workspace from this size on get a huge-page mapping of their
// own: one fault maps 2 MiB where small pages take 512.
constexpr std::size_t kMappedFromBytes = std::size_t{1} << 20;

// Memory that is written before it is read, so never zero-filled here (a
// fresh mapping is zero anyway). Empty when the system has none to give.
class RawBlock {
 public:
  RawBlock() = default;
  explicit RawBlock(std::size_t bytes) {
    if (bytes >= kMappedFromBytes) {
      mapping_ = HugePageMapping(bytes);
      if (mapping_.data()) return;
    }
    small_.reset(static_cast<std::uint8_t*>(std::malloc(bytes)));
    small_size_ = small_ ? bytes : 0;
  }

  std::uint8_t* data() const { return mapping_.data() ? mapping_.data() : small_.get(); }
  std::size_t capacity() const { return mapping_.data() ? mapping_.size() : small_size_; }

 private:
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  HugePageMapping mapping_;
  std::unique_ptr<std::uint8_t, Free> small_;
  std::size_t small_size_ = 0;
};

// The output room of a workspace: grows like a vector but only ever keeps
// what was written, and never zero-fills what the decoder will overwrite.
class Room {
 public:
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return block_.capacity(); }
  std::uint8_t* data() const { return block_.data(); }
  void resize(std::size_t n) {
    if (n > block_.capacity()) {
      // Never smaller than a mapping of its own: the thread keeps the room
      // for the streams that follow, which are mostly larger than the first.
      RawBlock bigger(std::max(n, kMappedFromBytes));
      if (!bigger.data()) throw std::bad_alloc();
      if (size_ > 0) std::memcpy(bigger.data(), block_.data(), size_);
      block_ = std::move(bigger);
    }
    size_ = n;
  }

 private:
  RawBlock block_;
  std::size_t size_ = 0;
};

}  // namespace

// bzip2's allocations are its state (64 KiB) and its tables, all freed when
// its stream ends: kept here, the next stream finds them free.
struct DecompressWorkspace::State {
  struct Held {
    RawBlock block;
    bool in_use = false;
  };
  Room room;
  std::vector<Held> held;
  Bzip2Reader reader = Bzip2Reader::own;
  // The own reader's tables, sized for the largest block size met.
  RawBlock links, back, block;
  Bzip2Scratch scratch;

  Bzip2Scratch* scratch_for(std::size_t block_bytes) {
    if (scratch.block_capacity < block_bytes) {
      scratch = {};
      links = RawBlock(block_bytes * sizeof(std::uint32_t));
      back = RawBlock(block_bytes * sizeof(std::uint32_t));
      block = RawBlock(block_bytes);
      if (!links.data() || !back.data() || !block.data()) return nullptr;
      scratch = {reinterpret_cast<std::uint32_t*>(links.data()), reinterpret_cast<std::uint32_t*>(back.data()),
                 block.data(), block_bytes};
    }
    return &scratch;
  }

  void* take(std::size_t bytes) {
    Held* best = nullptr;
    for (auto& h : held) {
      if (!h.in_use && h.block.capacity() >= bytes && (!best || h.block.capacity() < best->block.capacity()))
        best = &h;
    }
    if (!best) {
      // Free blocks that cannot hold this one would only pile up.
      std::erase_if(held, [](const Held& h) { return !h.in_use; });
      RawBlock block(bytes);
      if (!block.data()) return nullptr;
      best = &held.emplace_back(Held{std::move(block), false});
    }
    best->in_use = true;
    return best->block.data();
  }
  void give_back(void* p) {
    for (auto& h : held) {
      if (h.block.data() == p) h.in_use = false;
    }
  }
};

namespace {

// The zlib and bzip2 streams behind one interface: `step` runs the
// decompressor over the buffers set with `set_in`/`set_out`.
class ZlibCodec {
 public:
  explicit ZlibCodec(Compression kind) {
    // 16 + MAX_WBITS: a gzip wrapper, not a bare zlib stream.
    code_ = kind == Compression::gzip ? inflateInit2(&z_, 16 + MAX_WBITS) : inflateInit(&z_);
    started_ = code_ == Z_OK;
  }
  ~ZlibCodec() {
    if (started_) inflateEnd(&z_);
  }
  bool started() const { return started_; }
  void set_in(const std::uint8_t* p, std::size_t n) {
    z_.next_in = const_cast<Bytef*>(p);
    z_.avail_in = static_cast<uInt>(n);
  }
  void set_out(std::uint8_t* p, std::size_t n) {
    z_.next_out = p;
    z_.avail_out = static_cast<uInt>(n);
  }
  std::size_t avail_in() const { return z_.avail_in; }
  std::size_t avail_out() const { return z_.avail_out; }
  Step step() {
    code_ = inflate(&z_, Z_NO_FLUSH);
    switch (code_) {
      case Z_OK:
        return Step::progress;
      case Z_STREAM_END:
        return Step::end;
      case Z_BUF_ERROR:  // no progress was possible: the input is used up
        return Step::stalled;
      case Z_MEM_ERROR:
        return Step::failed;
      default:
        return Step::corrupt;
    }
  }
  int code() const { return code_; }
  std::string message() const { return z_.msg ? z_.msg : ""; }
  std::uint64_t consumed() const { return z_.total_in; }

 private:
  z_stream z_{};
  int code_ = Z_OK;
  bool started_ = false;
};

class Bzip2Codec {
 public:
  explicit Bzip2Codec(DecompressWorkspace::State* work = nullptr) {
    if (work) {
      bz_.opaque = work;
      bz_.bzalloc = [](void* opaque, int n, int m) -> void* {
        if (n < 0 || m < 0) return nullptr;
        return static_cast<DecompressWorkspace::State*>(opaque)->take(std::size_t(n) * std::size_t(m));
      };
      bz_.bzfree = [](void* opaque, void* p) {
        if (p) static_cast<DecompressWorkspace::State*>(opaque)->give_back(p);
      };
    }
    code_ = BZ2_bzDecompressInit(&bz_, 0, 0);
    started_ = code_ == BZ_OK;
  }
  ~Bzip2Codec() {
    if (started_) BZ2_bzDecompressEnd(&bz_);
  }
  bool started() const { return started_; }
  void set_in(const std::uint8_t* p, std::size_t n) {
    bz_.next_in = const_cast<char*>(reinterpret_cast<const char*>(p));
    bz_.avail_in = static_cast<unsigned>(n);
  }
  void set_out(std::uint8_t* p, std::size_t n) {
    bz_.next_out = reinterpret_cast<char*>(p);
    bz_.avail_out = static_cast<unsigned>(n);
  }
  std::size_t avail_in() const { return bz_.avail_in; }
  std::size_t avail_out() const { return bz_.avail_out; }
  Step step() {
    const std::size_t in_before = bz_.avail_in, out_before = bz_.avail_out;
    code_ = BZ2_bzDecompress(&bz_);
    switch (code_) {
      case BZ_OK:
        // bzip2 says OK when it merely wants more input.
        return in_before == bz_.avail_in && out_before == bz_.avail_out ? Step::stalled : Step::progress;
      case BZ_STREAM_END:
        return Step::end;
      case BZ_MEM_ERROR:
        return Step::failed;
      default:
        return Step::corrupt;
    }
  }
  int code() const { return code_; }
  std::string message() const { return {}; }
  std::uint64_t consumed() const { return std::uint64_t{bz_.total_in_hi32} << 32 | bz_.total_in_lo32; }

 private:
  bz_stream bz_{};
  int code_ = BZ_OK;
  bool started_ = false;
};

template <class Codec, class Buffer>
Decompressed run(Codec& codec, std::span<const std::uint8_t> in, Buffer& out,
                 std::size_t base, bool keep_room, std::size_t max_out, std::size_t first_size) {
  Decompressed result;
  if (!codec.started()) {
    result.code = codec.code();
    return result;
  }
  std::size_t produced = 0;
  std::size_t fed = 0;
  const std::size_t first = base + std::min(max_out, first_size ? first_size : kDefaultFirstSize);
  if (out.size() < first) out.resize(first);
  const auto finish = [&](DecompressStatus status) {
    if (!keep_room) out.resize(base + produced);
    result.status = status;
    result.produced = produced;
    result.consumed = codec.consumed();
    if (status != DecompressStatus::complete && status != DecompressStatus::over_cap) {
      result.code = codec.code();
      result.message = codec.message();
    }
    return result;
  };
  for (;;) {
    if (codec.avail_in() == 0 && fed < in.size()) {
      const std::size_t n = std::min(in.size() - fed, kMaxSlice);
      codec.set_in(in.data() + fed, n);
      fed += n;
    }
    std::size_t room = std::min(out.size() - base, max_out) - produced;
    if (room == 0 && produced < max_out) {
      out.resize(base + std::min(max_out, std::max(produced * 2, kDefaultFirstSize)));
      room = std::min(out.size() - base, max_out) - produced;
    }
    // With the cap reached, one more byte tells a finished stream from an oversized one.
    std::uint8_t probe;
    const bool probing = room == 0;
    if (probing)
      codec.set_out(&probe, 1);
    else
      codec.set_out(out.data() + base + produced, std::min(room, kMaxSlice));
    const std::size_t offered = probing ? 1 : std::min(room, kMaxSlice);
    const Step step = codec.step();
    const std::size_t got = offered - codec.avail_out();
    if (probing && got > 0) return finish(DecompressStatus::over_cap);
    if (!probing) produced += got;
    switch (step) {
      case Step::end:
        return finish(DecompressStatus::complete);
      case Step::corrupt:
        return finish(DecompressStatus::corrupt);
      case Step::failed:
        return finish(DecompressStatus::failed);
      case Step::stalled:
        // Stuck with input left cannot happen with room to write; never loop on it.
        return finish(codec.avail_in() == 0 && fed >= in.size() ? DecompressStatus::truncated
                                                                : DecompressStatus::corrupt);
      case Step::progress:
        break;
    }
  }
}

// bzip2 takes its tables from `work` when given one.
template <class Buffer>
Decompressed run(Compression kind, std::span<const std::uint8_t> in, Buffer& out, std::size_t base,
                 bool keep_room, std::size_t max_out, std::size_t first_size,
                 DecompressWorkspace::State* work = nullptr) {
  if (kind == Compression::bzip2) {
    Bzip2Codec codec(work);
    return run(codec, in, out, base, keep_room, max_out, first_size);
  }
  ZlibCodec codec(kind);
  return run(codec, in, out, base, keep_room, max_out, first_size);
}

}  // namespace

Decompressed decompress(Compression kind, std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out,
                        std::size_t max_out, std::size_t first_size) {
  return run(kind, in, out, out.size(), false, max_out, first_size);
}

Decompressed decompress_into(Compression kind, std::span<const std::uint8_t> in,
                             std::vector<std::uint8_t>& room, std::size_t max_out, std::size_t first_size) {
  return run(kind, in, room, 0, true, max_out, first_size);
}

DecompressWorkspace::DecompressWorkspace(Bzip2Reader reader) : state_(std::make_unique<State>()) {
  state_->reader = reader;
}
DecompressWorkspace::~DecompressWorkspace() = default;

void DecompressWorkspace::release_room_above(std::size_t bytes) {
  if (state_->room.capacity() > bytes) state_->room = Room();
}

DecompressedView decompress_into(Compression kind, std::span<const std::uint8_t> in, DecompressWorkspace& work,
                                 std::size_t max_out, std::size_t first_size) {
  DecompressWorkspace::State& s = work.state();
  DecompressedView view;
  if (kind == Compression::bzip2 && s.reader == Bzip2Reader::own) {
    // A sound stream is read here; whatever else, libbz2 reads it again and
    // its verdict and partial output stand.
    Bzip2Read read;
    const auto room = [&](std::size_t bytes) -> std::uint8_t* {
      try {
        if (s.room.size() < bytes) s.room.resize(bytes);
      } catch (const std::bad_alloc&) {
        return nullptr;
      }
      return s.room.data();
    };
    if (read_bzip2_stream(in, max_out, room, [&](std::size_t b) { return s.scratch_for(b); }, read)) {
      view.result.status = DecompressStatus::complete;
      view.result.consumed = read.consumed;
      view.result.produced = read.produced;
      view.output = {s.room.data(), read.produced};
      return view;
    }
    // libbz2's partial output depends on the room it is offered each time:
    // offered as to a fresh workspace, it leaves the same bytes.
    s.room.resize(0);
  }
  view.result = run(kind, in, s.room, 0, true, max_out, first_size, &s);
  view.output = {s.room.data(), view.result.produced};
  return view;
}

}  // namespace base
