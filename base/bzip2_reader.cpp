#include "base/bzip2_reader.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace base {
namespace {

constexpr int kMaxGroups = 6;
constexpr int kMaxAlphabet = 258;
constexpr int kMaxCodeBits = 20;
constexpr int kMaxSelectors = 18002;  // more are read but not kept
constexpr int kGroupSize = 50;
// Codes up to this long are found with one look-up; longer ones are rare.
constexpr int kLookupBits = 10;
constexpr std::uint64_t kBlockMagic = 0x314159265359;
constexpr std::uint64_t kEndMagic = 0x177245385090;

// The stream's bits, most significant first. Past the input's end it reads
// zeros and counts them, so a cut stream is found once, at the end.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> in) : in_(in) {}

  [[gnu::always_inline]] void refill() {
    if (count_ > 56) return;
    if (pos_ + 8 <= in_.size()) [[likely]] {
      std::uint64_t v;
      std::memcpy(&v, in_.data() + pos_, sizeof v);
      if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
      // Bits past the whole bytes taken are the next bytes' own, so OR-ing
      // them in again on the next refill changes nothing.
      bits_ |= v >> count_;
      const int whole = (63 - count_) >> 3;
      pos_ += static_cast<std::size_t>(whole);
      count_ += whole * 8;
      return;
    }
    refill_at_end();
  }
  [[gnu::noinline]] void refill_at_end() {
    while (count_ <= 56) {
      const std::uint64_t byte = pos_ < in_.size() ? in_[pos_] : 0;
      bits_ |= byte << (56 - count_);
      ++pos_;
      count_ += 8;
    }
  }
  // At most 32 bits, after refill().
  std::uint32_t peek(int n) const { return static_cast<std::uint32_t>(bits_ >> (64 - n)); }
  void skip(int n) {
    bits_ <<= n;
    count_ -= n;
  }
  [[gnu::always_inline]] std::uint32_t take(int n) {
    refill();
    const std::uint32_t v = peek(n);
    skip(n);
    return v;
  }
  std::uint64_t take48() {
    const std::uint64_t high = take(24);
    return high << 24 | take(24);
  }
  // Bits read so far, zeros past the end included.
  std::uint64_t used_bits() const { return std::uint64_t{pos_} * 8 - static_cast<std::uint64_t>(count_); }
  bool overran() const { return used_bits() > std::uint64_t{in_.size()} * 8; }

 private:
  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
  std::uint64_t bits_ = 0;
  int count_ = 0;
};

// One Huffman table of a block: short codes by look-up, the rest by the
// canonical ranges of each length.
struct Decoder {
  // Symbol in the low 9 bits, code length above; 0 = longer than the look-up.
  std::array<std::uint16_t, std::size_t{1} << kLookupBits> lookup{};
  std::array<std::uint32_t, kMaxCodeBits + 2> first{};  // first code of each length
  std::array<std::uint32_t, kMaxCodeBits + 2> count{};
  std::array<std::uint16_t, kMaxCodeBits + 2> offset{};  // of each length's first symbol in `sorted`
  std::array<std::uint16_t, kMaxAlphabet> sorted{};
  int longest = 0;

  // False for lengths that give no prefix code (oversubscribed).
  bool build(const std::uint8_t* lengths, int alphabet) {
    count.fill(0);
    for (int s = 0; s < alphabet; ++s) ++count[lengths[s]];
    std::uint32_t code = 0;
    std::uint16_t at = 0;
    longest = 0;
    for (int len = 1; len <= kMaxCodeBits; ++len) {
      first[static_cast<std::size_t>(len)] = code;
      offset[static_cast<std::size_t>(len)] = at;
      code += count[static_cast<std::size_t>(len)];
      at = static_cast<std::uint16_t>(at + count[static_cast<std::size_t>(len)]);
      if (code > (std::uint32_t{1} << len)) return false;
      if (count[static_cast<std::size_t>(len)]) longest = len;
      code <<= 1;
    }
    std::array<std::uint16_t, kMaxCodeBits + 2> next = offset;
    for (int s = 0; s < alphabet; ++s) sorted[next[lengths[s]]++] = static_cast<std::uint16_t>(s);
    lookup.fill(0);
    for (int len = 1; len <= kLookupBits; ++len) {
      const auto l = static_cast<std::size_t>(len);
      for (std::uint32_t k = 0; k < count[l]; ++k) {
        const std::uint32_t c = first[l] + k;
        const auto entry = static_cast<std::uint16_t>(len << 9 | sorted[offset[l] + k]);
        const std::size_t from = std::size_t{c} << (kLookupBits - len);
        std::fill_n(lookup.begin() + static_cast<std::ptrdiff_t>(from), std::size_t{1} << (kLookupBits - len),
                    entry);
      }
    }
    return true;
  }

  // The next symbol, or -1 for a pattern no code has.
  [[gnu::always_inline]] int next(BitReader& bits) const {
    bits.refill();
    const std::uint16_t e = lookup[bits.peek(kLookupBits)];
    if (e != 0) {
      bits.skip(e >> 9);
      return e & 0x1ff;
    }
    for (int len = kLookupBits + 1; len <= longest; ++len) {
      const auto l = static_cast<std::size_t>(len);
      const std::uint32_t d = bits.peek(len) - first[l];
      if (d < count[l]) {
        bits.skip(len);
        return sorted[offset[l] + d];
      }
    }
    return -1;
  }
};

// The block's checksum, CRC-32 taken most significant bit first.
struct CrcTables {
  std::array<std::array<std::uint32_t, 256>, 8> t{};
  CrcTables() {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i << 24;
      for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04c11db7u : c << 1;
      t[0][i] = c;
    }
    for (std::size_t k = 1; k < 8; ++k)
      for (std::size_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 24];
  }
};

std::uint32_t block_crc(const std::uint8_t* p, std::size_t n) {
  static const CrcTables tables;
  const auto& t = tables.t;
  std::uint32_t crc = 0xffffffffu;
  for (; n >= 8; p += 8, n -= 8) {
    const std::uint32_t a = crc ^ (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                                   std::uint32_t{p[2]} << 8 | p[3]);
    crc = t[7][a >> 24] ^ t[6][(a >> 16) & 0xff] ^ t[5][(a >> 8) & 0xff] ^ t[4][a & 0xff] ^ t[3][p[4]] ^
          t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
  }
  for (; n > 0; ++p, --n) crc = (crc << 8) ^ t[0][(crc >> 24) ^ *p];
  return ~crc;
}

struct BlockTables {
  std::array<Decoder, kMaxGroups> decoders;
  std::array<std::uint8_t, kMaxSelectors> selectors{};
  std::array<std::array<std::uint8_t, kMaxAlphabet>, kMaxGroups> lengths{};
};

// The symbols of a block, each group of 50 read with its selector's table.
struct SymbolReader {
  BitReader& bits;
  const BlockTables& tables;
  int kept;
  int alphabet;
  int group = -1;
  int left = 0;
  const Decoder* decoder = nullptr;

  // The next symbol; -1 past the last selector or for no symbol.
  [[gnu::always_inline]] int next() {
    if (left == 0) [[unlikely]] {
      if (++group >= kept) return -1;
      decoder = &tables.decoders[tables.selectors[static_cast<std::size_t>(group)]];
      left = kGroupSize;
    }
    --left;
    const int s = decoder->next(bits);
    return s >= alphabet ? -1 : s;
  }
};

// Moves the byte at `at` to the front and returns it. Most moves are short:
// one 16-byte shift and blend instead of a call to memmove.
[[gnu::always_inline]] inline std::uint8_t move_to_front(std::array<std::uint8_t, 256>& mtf, std::size_t at) {
  const std::uint8_t front = mtf[at];
#if defined(__SSE2__)
  if (at < 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mtf.data()));
    const __m128i shifted = _mm_slli_si128(v, 1);
    // Bytes 1..at take their left neighbour; the others stay.
    const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i moved = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(at + 1)), index);
    const __m128i out = _mm_or_si128(_mm_and_si128(moved, shifted), _mm_andnot_si128(moved, v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(mtf.data()), out);
    mtf[0] = front;
    return front;
  }
#endif
  std::memmove(mtf.data() + 1, mtf.data(), at);
  mtf[0] = front;
  return front;
}

// Reads one block (after its magic) into `out` from `produced` on; false
// when it is not sound.
bool read_block(BitReader& bits, std::size_t block_limit, Bzip2Scratch& scratch, BlockTables& tables,
                const Bzip2Room& room, std::size_t max_out, std::uint8_t*& out, std::size_t& capacity,
                std::size_t& produced, std::uint32_t& combined) {
  const std::uint32_t stored_crc = bits.take(32);
  if (bits.take(1) != 0) return false;  // randomised: left to libbz2
  const std::uint32_t orig_ptr = bits.take(24);

  // The bytes in use, as a map of 16 ranges of 16.
  std::array<std::uint8_t, 256> seq_to_byte{};
  int in_use = 0;
  const std::uint32_t ranges = bits.take(16);
  for (int r = 0; r < 16; ++r) {
    if (!(ranges & (0x8000u >> r))) continue;
    const std::uint32_t used = bits.take(16);
    for (int b = 0; b < 16; ++b)
      if (used & (0x8000u >> b)) seq_to_byte[static_cast<std::size_t>(in_use++)] = static_cast<std::uint8_t>(r * 16 + b);
  }
  if (in_use == 0) return false;
  const int alphabet = in_use + 2;

  const int groups = static_cast<int>(bits.take(3));
  if (groups < 2 || groups > kMaxGroups) return false;
  const int selector_count = static_cast<int>(bits.take(15));
  if (selector_count < 1) return false;
  std::array<std::uint8_t, kMaxGroups> order{0, 1, 2, 3, 4, 5};
  int kept = 0;
  for (int i = 0; i < selector_count; ++i) {
    int j = 0;
    for (;;) {
      bits.refill();
      if (bits.take(1) == 0) break;
      if (++j >= groups) return false;
    }
    const std::uint8_t g = order[static_cast<std::size_t>(j)];
    for (; j > 0; --j) order[static_cast<std::size_t>(j)] = order[static_cast<std::size_t>(j - 1)];
    order[0] = g;
    if (kept < kMaxSelectors) tables.selectors[static_cast<std::size_t>(kept++)] = g;
  }
  if (bits.overran()) return false;

  for (int g = 0; g < groups; ++g) {
    auto& lengths = tables.lengths[static_cast<std::size_t>(g)];
    int len = static_cast<int>(bits.take(5));
    for (int s = 0; s < alphabet; ++s) {
      for (;;) {
        if (len < 1 || len > kMaxCodeBits) return false;
        if (bits.take(1) == 0) break;
        len += bits.take(1) ? -1 : 1;
      }
      lengths[static_cast<std::size_t>(s)] = static_cast<std::uint8_t>(len);
    }
    if (!tables.decoders[static_cast<std::size_t>(g)].build(lengths.data(), alphabet)) return false;
  }
  if (bits.overran()) return false;

  // The symbols: runs of the front byte, moves to front, up to the end of block.
  std::array<std::uint8_t, 256> mtf{};
  for (int i = 0; i < 256; ++i) mtf[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  std::array<std::uint32_t, 256> freq{};
  std::uint32_t* const links = scratch.links;
  std::size_t n = 0;
  const int end_of_block = in_use + 1;
  SymbolReader symbols{bits, tables, kept, alphabet};
  int sym = symbols.next();
  for (;;) {
    if (sym < 0) return false;
    if (sym == end_of_block) break;
    if (sym <= 1) {
      std::size_t run = 0, weight = 1;
      do {
        run += weight << sym;  // RUNA adds the weight, RUNB twice it
        weight <<= 1;
        if (weight > (std::size_t{2} << 20)) return false;
        sym = symbols.next();
      } while (sym == 0 || sym == 1);
      const std::uint8_t byte = seq_to_byte[mtf[0]];
      if (run > block_limit - n) return false;
      freq[byte] += static_cast<std::uint32_t>(run);
      std::fill_n(links + n, run, std::uint32_t{byte});
      n += run;
      continue;
    }
    if (n >= block_limit) return false;
    const auto at = static_cast<std::size_t>(sym - 1);
    const std::uint8_t byte = seq_to_byte[move_to_front(mtf, at)];
    ++freq[byte];
    links[n++] = byte;
    sym = symbols.next();
  }
  if (bits.overran() || orig_ptr >= n) return false;

  // Undo the sort: each position learns where its successor is (`links`)
  // and where its predecessor is (`back`). The block is then walked from
  // both ends at once, forward from the start and backward from the end:
  // each step is a load that waits on the one before, mostly from outside
  // the core's cache, and two independent walks overlap their waits.
  std::array<std::uint32_t, 256> start{};
  std::uint32_t sum = 0;
  for (std::size_t b = 0; b < 256; ++b) {
    start[b] = sum;
    sum += freq[b];
  }
  std::uint32_t* const back = scratch.back;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t b = links[i] & 0xff;
    const std::uint32_t to = start[b]++;
    links[to] |= static_cast<std::uint32_t>(i << 8);
    back[i] = to << 8 | b;
  }
  std::uint8_t* const block = scratch.block;
  std::uint32_t ahead = links[orig_ptr] >> 8, behind = orig_ptr;
  std::size_t low = 0, high = n;
  for (const std::size_t half = n / 2; low < half; ++low) {
    ahead = links[ahead];
    block[low] = static_cast<std::uint8_t>(ahead & 0xff);
    ahead >>= 8;
    const std::uint32_t w = back[behind];
    block[--high] = static_cast<std::uint8_t>(w & 0xff);
    behind = w >> 8;
  }
  if (high > low) block[low] = static_cast<std::uint8_t>(back[behind] & 0xff);

  // Undo the first run-length step: four equal bytes and a count of more.
  const std::size_t begin = produced;
  std::size_t i = 0;
  while (i < n) {
    const std::uint8_t b = block[i];
    std::size_t copies = 1, used = 1;
    if (i + 3 < n && block[i + 1] == b && block[i + 2] == b && block[i + 3] == b) {
      copies = 4;
      used = 4;
      if (i + 4 < n) {
        copies += block[i + 4];
        used = 5;
      }
    }
    if (copies > capacity - produced) {
      if (copies > max_out - produced) return false;
      const std::size_t want = std::min(max_out, std::max({capacity * 2, produced + copies, std::size_t{1} << 20}));
      out = room(want);
      if (!out) return false;
      capacity = want;
    }
    if (copies == 1) {
      out[produced] = b;
    } else {
      std::memset(out + produced, b, copies);
    }
    produced += copies;
    i += used;
  }
  const std::uint32_t crc = block_crc(out + begin, produced - begin);
  if (crc != stored_crc) return false;
  combined = (combined << 1 | combined >> 31) ^ crc;
  return true;
}

}  // namespace

bool read_bzip2_stream(std::span<const std::uint8_t> in, std::size_t max_out, const Bzip2Room& room,
                       const Bzip2ScratchFor& scratch_for, Bzip2Read& result) {
  if (in.size() < 4 || in[0] != 'B' || in[1] != 'Z' || in[2] != 'h' || in[3] < '1' || in[3] > '9') return false;
  const std::size_t block_limit = std::size_t{100000} * static_cast<std::size_t>(in[3] - '0');
  Bzip2Scratch* scratch = scratch_for(block_limit);
  if (!scratch || scratch->block_capacity < block_limit) return false;
  BlockTables tables;
  BitReader bits(in.subspan(4));
  std::size_t capacity = 0, produced = 0;
  std::uint8_t* out = nullptr;
  std::uint32_t combined = 0;
  for (;;) {
    const std::uint64_t magic = bits.take48();
    if (magic == kEndMagic) break;
    if (magic != kBlockMagic) return false;
    if (!read_block(bits, block_limit, *scratch, tables, room, max_out, out, capacity, produced, combined))
      return false;
  }
  if (bits.take(32) != combined || bits.overran()) return false;
  result.produced = produced;
  result.consumed = 4 + (bits.used_bits() + 7) / 8;
  return true;
}

}  // namespace base
