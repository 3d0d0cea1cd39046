#include "base/decompress.hpp"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>

namespace base {
namespace {

// zlib and bzip2 count in unsigned int: feed and fill them at most this much at a time.
constexpr std::size_t kMaxSlice = std::size_t{1} << 30;
constexpr std::size_t kDefaultFirstSize = std::size_t{64} << 10;

enum class Step : std::uint8_t { progress, end, stalled, corrupt, failed };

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
  Bzip2Codec() {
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

template <class Codec>
Decompressed run(Codec& codec, std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out,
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

Decompressed run(Compression kind, std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out,
                 std::size_t base, bool keep_room, std::size_t max_out, std::size_t first_size) {
  if (kind == Compression::bzip2) {
    Bzip2Codec codec;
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

}  // namespace base
