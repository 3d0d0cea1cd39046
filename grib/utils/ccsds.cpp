#include "grib/utils/ccsds.hpp"

#include "grib/utils/bits.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace grib::ccsds {

unsigned sample_octets(unsigned b) {
  if (b <= 8) return 1;
  if (b <= 16) return 2;
  if (b <= 24) return 3;
  return 4;
}

namespace {

struct SecondExtension {
  std::uint32_t i;
  std::uint32_t ms;
};

// Pair code m gives (i, i(i+1)/2) where m lies in the i-th diagonal.
constexpr std::array<SecondExtension, 91> kSecondExtension = [] {
  std::array<SecondExtension, 91> t{};
  std::uint32_t m = 0;
  for (std::uint32_t i = 0; i <= 12; ++i) {
    const std::uint32_t ms = i * (i + 1) / 2;
    for (std::uint32_t j = 0; j <= i; ++j) t[m++] = {i, ms};
  }
  return t;
}();

// The two residuals of pair code m: (i - d1, d1), d1 = m - i(i+1)/2.
struct SePair {
  std::uint32_t first, second;
};
constexpr std::array<SePair, 91> kSePairs = [] {
  std::array<SePair, 91> t{};
  for (std::uint32_t m = 0; m < 91; ++m) {
    const auto [i, ms] = kSecondExtension[m];
    t[m] = {i - (m - ms), m - ms};
  }
  return t;
}();

// n fields of W bits from bit `bit` of `data` into `out` (added to what is
// there when Add). Each field is cut from the eight octets at its first one:
// no refill to test. Eight fields take W octets, so within a group of eight
// each field's octet and shift are constants but for the group's first bit.
// The caller makes sure eight octets follow the last field's first one.
template <unsigned W, bool Add, unsigned... J>
[[gnu::always_inline]] inline void read_group(const std::uint8_t* p, unsigned s, std::uint32_t* out,
                                              std::integer_sequence<unsigned, J...>) {
  auto field = [&](unsigned j, unsigned octet, unsigned shift) {
    const std::uint64_t w = detail::load_be64(p + octet);
    const auto v = static_cast<std::uint32_t>((w << (s + shift)) >> (64 - W));
    out[j] = Add ? out[j] + v : v;
  };
  (field(J, J * W / 8, J * W % 8), ...);
}

template <unsigned W, bool Add>
void read_fields(const std::uint8_t* data, std::uint64_t bit, std::uint32_t* out, std::uint32_t n) {
  const std::uint8_t* p = data + (bit >> 3);
  const auto s = static_cast<unsigned>(bit & 7);
  std::uint32_t i = 0;
  for (; i + 8 <= n; i += 8, p += W, out += 8) {
    read_group<W, Add>(p, s, out, std::make_integer_sequence<unsigned, 8>());
  }
  for (std::uint64_t at = s; i < n; ++i, at += W, ++out) {
    const std::uint64_t w = detail::load_be64(p + (at >> 3));
    const auto v = static_cast<std::uint32_t>((w << (at & 7)) >> (64 - W));
    *out = Add ? *out + v : v;
  }
}

using FieldReader = void (*)(const std::uint8_t*, std::uint64_t, std::uint32_t*, std::uint32_t);

// Readers by width, 1 to 32 (index 0 is width 1).
template <bool Add, std::size_t... I>
constexpr std::array<FieldReader, sizeof...(I)> field_readers(std::index_sequence<I...>) {
  return {&read_fields<static_cast<unsigned>(I) + 1, Add>...};
}
constexpr auto kReadFields = field_readers<false>(std::make_index_sequence<32>());
constexpr auto kAddFields = field_readers<true>(std::make_index_sequence<32>());

// The step a residual d stands for inside the range: d/2 for an even one,
// -(d+1)/2 for an odd one (two's complement, added to the last sample).
[[gnu::always_inline]] inline std::uint64_t signed_half(std::uint64_t d) {
  return (d >> 1) ^ (0 - (d & 1));
}

// The postprocessor's common case: no sample of the run lies beyond the
// nearer end of the range from the one before, so each is that one moved by
// its residual's signed half, and the run is a chain of additions. False,
// with the run to be done again by the full rule, when one does.
bool unfold_inside(const std::uint32_t* d, std::uint32_t n, std::uint64_t x, std::uint64_t xmax,
                   std::uint32_t out_mask, std::uint32_t* o, std::uint64_t& last) {
  if (x > xmax) return false;
  std::uint64_t beyond = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint64_t dd = d[i];
    const std::uint64_t half = (dd + 1) >> 1;
    // The test reads the sample before: exact as long as none so far was beyond.
    beyond |= static_cast<std::uint64_t>(half > std::min(x, xmax - x));
    x += signed_half(dd);
    o[i] = static_cast<std::uint32_t>(x) & out_mask;
  }
  last = x;
  return beyond == 0;
}

// Conditional moves for the selects the field's values decide: a branch
// there mispredicts, and the compiler does not always select by itself.
// `a < b ? t : f` and `(x & m) != 0 ? t : 0`.
[[gnu::always_inline]] inline std::uint64_t select_below(std::uint64_t a, std::uint64_t b, std::uint64_t t,
                                                         std::uint64_t f) {
#if defined(__x86_64__)
  asm("cmp %[b], %[a]\n\tcmovb %[t], %[f]" : [f] "+r"(f) : [a] "r"(a), [b] "r"(b), [t] "r"(t) : "cc");
  return f;
#else
  return a < b ? t : f;
#endif
}
[[gnu::always_inline]] inline std::uint64_t select_any(std::uint64_t x, std::uint64_t m, std::uint64_t t) {
  std::uint64_t r = 0;
#if defined(__x86_64__)
  asm("test %[m], %[x]\n\tcmovnz %[t], %[r]" : [r] "+r"(r) : [x] "r"(x), [m] "r"(m), [t] "r"(t) : "cc");
#else
  r = (x & m) != 0 ? t : 0;
#endif
  return r;
}

// The full rule for unsigned samples: the residual folds about the last
// value, and beyond the nearer end of the range it is the distance from that
// end. The chain from one sample to the next is five operations.
std::uint64_t unfold(const std::uint32_t* d, std::uint32_t n, std::uint64_t x, std::uint64_t xmax,
                     std::uint32_t out_mask, std::uint32_t* o) {
  const std::uint64_t top = xmax / 2 + 1;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint64_t dd = d[i];
    const std::uint64_t half = (dd + 1) >> 1;
    const std::uint64_t mask = select_any(x, top, xmax);
    x = select_below(x ^ mask, half, dd ^ mask, x + signed_half(dd));
    o[i] = static_cast<std::uint32_t>(x) & out_mask;
  }
  return x;
}

#if defined(__SSE2__)
// The plain steps four samples at a time, for ranges of at most 29 bits (the
// lanes are 32 bits wide and a step is at most half the range): the signed
// halves are summed across the lanes from the last sample, and each lane
// checks its step against the range's nearer end from the sample before.
// A group of four in which one sample lies beyond (or whose residuals exceed
// the range, as only damaged data has them) goes by the full rule; so does
// the tail of fewer than four.
std::uint64_t unfold_groups(const std::uint32_t* d, std::uint32_t n, std::uint64_t x, std::uint64_t xmax,
                            std::uint32_t out_mask, std::uint32_t* o) {
  const __m128i one = _mm_set1_epi32(1), zero = _mm_setzero_si128();
  const __m128i top = _mm_set1_epi32(static_cast<int>(xmax));
  // The last sample in every lane; only the full rule takes it out.
  __m128i last = _mm_set1_epi32(static_cast<int>(x));
  bool in_range = x <= xmax;
  auto full_rule = [&](std::uint32_t at, std::uint32_t count) {
    const std::uint64_t y = unfold(d + at, count, x, xmax, out_mask, o + at);
    x = y;
    last = _mm_set1_epi32(static_cast<int>(y));
    in_range = y <= xmax;
  };
  std::uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    if (!in_range) {
      full_rule(i, 4);
      continue;
    }
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i odd = _mm_and_si128(dv, one), low = _mm_srli_epi32(dv, 1);
    const __m128i step = _mm_xor_si128(low, _mm_sub_epi32(zero, odd));
    const __m128i half = _mm_add_epi32(low, odd);
    __m128i sum = _mm_add_epi32(step, _mm_slli_si128(step, 4));
    sum = _mm_add_epi32(sum, _mm_slli_si128(sum, 8));
    const __m128i xv = _mm_add_epi32(last, sum);
    const __m128i before = _mm_sub_epi32(xv, step);
    // A step reaches past the nearer end when the sample before less the
    // step's half, or the range's end less the two, is negative; a residual
    // beyond the range (below 2^32) makes one of them negative too.
    const __m128i beyond =
        _mm_or_si128(_mm_sub_epi32(before, half), _mm_sub_epi32(top, _mm_add_epi32(before, half)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), xv);
    if (const auto bad = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(beyond))); bad != 0)
        [[unlikely]] {
      // The lanes before the first sample beyond are right; that sample goes
      // by the full rule, and the groups start again after it.
      const unsigned lane = static_cast<unsigned>(std::countr_zero(bad));
      x = lane ? o[i + lane - 1] : static_cast<std::uint32_t>(_mm_cvtsi128_si32(last));
      full_rule(i + lane, 1);
      i = i + lane + 1 - 4;
      continue;
    }
    last = _mm_shuffle_epi32(xv, _MM_SHUFFLE(3, 3, 3, 3));
  }
  if (in_range) x = static_cast<std::uint32_t>(_mm_cvtsi128_si32(last));
  if (i < n) x = unfold(d + i, n - i, x, xmax, out_mask, o + i);
  return x;
}
#endif

// Where decoded samples go: kept as they are...
class SampleSink {
 public:
  void reserve(std::size_t n) { out_.reserve(n); }
  std::size_t size() const { return out_.size(); }
  void append(const std::uint32_t* x, std::uint32_t n) { out_.insert(out_.end(), x, x + n); }
  void fill(std::uint32_t x, std::uint64_t n) { out_.insert(out_.end(), n, x); }
  void push(std::uint32_t x) { out_.push_back(x); }
  std::vector<std::uint32_t> take() { return std::move(out_); }

 private:
  std::vector<std::uint32_t> out_;
};

// ... or turned into field values. A run is appended by a range insert
// through a converting iterator, which writes each value once where resizing
// first would write the output twice, zeros before values.
class ValueSink {
 public:
  explicit ValueSink(const ValueFormula& f) : f_(f) {}
  void reserve(std::size_t n) { out_.reserve(n); }
  std::size_t size() const { return out_.size(); }
  void append(const std::uint32_t* x, std::uint32_t n) {
    out_.insert(out_.end(), Values{x, &f_}, Values{x + n, &f_});
  }
  void fill(std::uint32_t x, std::uint64_t n) { out_.insert(out_.end(), n, f_(static_cast<double>(x))); }
  void push(std::uint32_t x) { out_.push_back(f_(static_cast<double>(x))); }
  std::vector<double> take() { return std::move(out_); }

 private:
  struct Values {
    using iterator_category = std::random_access_iterator_tag;
    using value_type = double;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = double;
    const std::uint32_t* p;
    const ValueFormula* f;
    double operator*() const { return (*f)(static_cast<double>(*p)); }
    Values& operator++() { return ++p, *this; }
    Values operator++(int) { return {p++, f}; }
    Values& operator--() { return --p, *this; }
    Values& operator+=(difference_type n) { return p += n, *this; }
    difference_type operator-(const Values& o) const { return p - o.p; }
    bool operator==(const Values& o) const { return p == o.p; }
  };
  ValueFormula f_;
  std::vector<double> out_;
};

enum class Mode {
  Id,
  LowEntropy,
  LowEntropyRef,
  ZeroBlock,
  ZeroOutput,
  SeDecode,
  Split,
  SplitFs,
  SplitOutput,
  UncompCopy,
  NextCds,
};

enum class Step { Continue, Exit, Error };

// The octets of a little-endian load with the bits of each octet reversed:
// bit i of the word is bit i of the stream from the load's first octet, so the
// ends of fundamental sequences are found lowest first.
[[gnu::always_inline]] inline std::uint64_t stream_order_word(const std::uint8_t* p) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
  x = ((x >> 1) & 0x5555555555555555ull) | ((x & 0x5555555555555555ull) << 1);
  x = ((x >> 2) & 0x3333333333333333ull) | ((x & 0x3333333333333333ull) << 2);
  x = ((x >> 4) & 0x0f0f0f0f0f0f0f0full) | ((x & 0x0f0f0f0f0f0f0f0full) << 4);
  return x;
}

template <class Sink>
class CcsdsDecoder {
 public:
  CcsdsDecoder(const Parameters& p, std::span<const std::uint8_t> input, std::uint64_t max_samples,
               Sink& sink, BlockForms* forms)
      : forms_(forms),
        sink_(sink),
        in_(input),
        b_(p.bits_per_sample),
        flags_(p.flags & ~(kThreeOctet | kMsbFirst)),
        j_(p.block_size),
        rsi_(p.reference_interval),
        s_(sample_octets(b_)),
        max_samples_(max_samples),
        block_(j_ + 1),
        codes_((j_ + 1) / 2),
        post_(j_) {
    if (b_ <= 4) {
      id_len_ = (flags_ & kRestricted) ? (b_ <= 2 ? 1 : 2) : 3;
    } else if (b_ <= 8) {
      id_len_ = 3;
    } else if (b_ <= 16) {
      id_len_ = 4;
    } else {
      id_len_ = 5;
    }
    pre_ = (flags_ & kPreprocess) != 0;
    signed_ = (flags_ & kSigned) != 0;
    xmax_ = signed_ ? (std::int64_t{1} << (b_ - 1)) - 1 : (std::int64_t{1} << b_) - 1;
    out_mask_ = s_ == 4 ? 0xffffffffu : (std::uint32_t{1} << (8 * s_)) - 1;
    ref_ = pre_ ? 1 : 0;
    encoded_block_ = j_ - ref_;
    room_ = static_cast<std::int64_t>(max_samples) * s_;
    in_block_len_ = (std::uint64_t{j_} * b_ + id_len_) / 8 + 16;
    out_block_len_ = std::int64_t{j_} * s_;
    sink_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(max_samples, std::uint64_t{1} << 20)));
  }

  GribResult<void> run() {
    for (;;) {
      // Whole blocks while the input and the room suffice; the modes one
      // step at a time near the end.
      const Step s = mode_ == Mode::Id && fast() ? fast_block() : step();
      if (s == Step::Continue) continue;
      if (s == Step::Exit) return {};
      return message_error(
          fmt::format("CCSDS data damaged after {} of {} values: {}", sink_.size(), max_samples_, error_));
    }
  }

 private:
  // --- input ---
  std::size_t octets_left() const { return in_.size() - pos_; }

  // Unread octets, those already in the accumulator included.
  std::size_t octets_unread() const { return octets_left() + avail_ / 8; }

  // The stream's next bit, counted from its start; and the reader set at one.
  std::uint64_t bit_position() const { return std::uint64_t{pos_} * 8 - avail_; }
  void seek_bit(std::uint64_t bit) {
    pos_ = static_cast<std::size_t>(bit / 8);
    acc_ = 0;
    avail_ = 0;
    if (const unsigned used = static_cast<unsigned>(bit % 8); used != 0) {
      acc_ = in_[pos_++];
      avail_ = 8 - used;
    }
  }

  [[gnu::always_inline]] bool fill(unsigned n) {
    if (avail_ >= n) return true;
    if (octets_left() >= 8) {
      // Top the accumulator up in one load; n is at most 32, this leaves 56 or more.
      const unsigned octets = (63 - avail_) / 8;
      const std::uint64_t w = detail::load_be64(in_.data() + pos_);
      acc_ = (acc_ << (8 * octets)) | (w >> (64 - 8 * octets));
      pos_ += octets;
      avail_ += 8 * octets;
      return true;
    }
    while (avail_ < n) {
      if (pos_ >= in_.size()) return false;
      acc_ = (acc_ << 8) | in_[pos_++];
      avail_ += 8;
    }
    return true;
  }
  [[gnu::always_inline]] std::uint32_t take(unsigned n) {
    avail_ -= n;
    return static_cast<std::uint32_t>((acc_ >> avail_) & ((std::uint64_t{1} << n) - 1));
  }
  [[gnu::always_inline]] bool raw(unsigned n, std::uint32_t& v) {
    if (n == 0) {
      v = 0;
      return true;
    }
    if (!fill(n)) return false;
    v = take(n);
    return true;
  }

  // Zero bits up to the next one bit, taking octets one at a time; the count
  // survives an exit so the sequence resumes where it stopped.
  bool fs_next() {
    for (;;) {
      if (!fill(1)) return false;
      if (take(1)) return true;
      ++fs_;
    }
  }

  // n fundamental sequences into `out`, each shifted up by k; the number read,
  // fewer than n when the input ends first. Windows of 56 bits are taken in
  // stream order, and each set bit ends one sequence: its length is the
  // distance from the end of the one before, so no sequence waits on the
  // shift of the last. The last octets go one at a time.
  std::uint32_t read_fs_block(std::uint32_t n, unsigned k, std::uint32_t* out) {
    constexpr std::uint64_t kWindow = 56;
    const std::uint8_t* data = in_.data();
    const std::size_t size = in_.size();
    std::uint64_t bit = bit_position();
    std::uint64_t zeros = 0;  // of the sequence under way, from the windows before
    std::uint32_t i = 0;
    while (i < n && bit / 8 + 8 <= size) {
      std::uint64_t w =
          (stream_order_word(data + bit / 8) >> (bit % 8)) & ((std::uint64_t{1} << kWindow) - 1);
      std::uint64_t start = 0;
      while (w != 0) {
        const auto at = static_cast<std::uint64_t>(std::countr_zero(w));
        out[i] = static_cast<std::uint32_t>((zeros + at - start) << k);
        zeros = 0;
        start = at + 1;
        w &= w - 1;
        if (++i == n) break;
      }
      if (i == n) {
        bit += start;
        break;
      }
      zeros += kWindow - start;
      bit += kWindow;
    }
    seek_bit(bit);
    for (; i < n; ++i) {
      fs_ = zeros;
      zeros = 0;
      if (!fs_next()) {
        fs_ = 0;
        return i;
      }
      out[i] = static_cast<std::uint32_t>(fs_ << k);
    }
    fs_ = 0;
    return n;
  }

  // n fields of `width` bits into block_ (added to what is there when `add`).
  // The caller has made sure the bits and eight octets more are there.
  void read_fixed(unsigned width, std::uint32_t n, bool add) {
    const std::uint64_t bit = bit_position();
    (add ? kAddFields : kReadFields)[width - 1](in_.data(), bit, block_.data(), n);
    // The accumulator restarts at the octet the fields end in.
    seek_bit(bit + std::uint64_t{width} * n);
  }

  bool fast() const { return octets_unread() >= in_block_len_ && room_ >= out_block_len_; }
  bool room_for_sample() const { return room_ >= s_; }

  // Signed samples leave in two's complement of the output width.
  std::int64_t extend(std::uint32_t d) const {
    std::int64_t x = d;
    if (signed_ && ((d >> (b_ - 1)) & 1)) x -= std::int64_t{1} << b_;
    return x;
  }

  // --- output: residuals enter the interval and leave through the postprocessor ---

  // A run of n residuals of one block, the interval's first sample among them
  // only at its start: the postprocessor's form is chosen once per run, not
  // per sample, and the run leaves for the sink in one piece.
  void emit(const std::uint32_t* d, std::uint32_t n, bool noisy = false) {
    if (n == 0) return;
    if (signed_) {
      for (std::uint32_t i = 0; i < n; ++i) put(d[i]);
      return;
    }
    room_ -= std::int64_t{n} * s_;
    std::uint32_t* o = post_.data();
    if (!pre_) {
      for (std::uint32_t i = 0; i < n; ++i) o[i] = d[i] & out_mask_;
    } else {
      std::uint32_t i = 0;
      if (interval_pos_ == 0) {
        last_ = d[0];
        o[0] = static_cast<std::uint32_t>(last_) & out_mask_;
        i = 1;
      }
      const auto xmax = static_cast<std::uint64_t>(xmax_);
      const auto x = static_cast<std::uint64_t>(last_);
      std::uint64_t last;
      // Noise over the whole range (uncompressed blocks) meets the range's ends too often to guess.
      if (noisy) {
        last = unfold(d + i, n - i, x, xmax, out_mask_, o + i);
#if defined(__SSE2__)
      } else if (xmax < (std::uint64_t{1} << 29)) {
        last = unfold_groups(d + i, n - i, x, xmax, out_mask_, o + i);
#endif
      } else if (!unfold_inside(d + i, n - i, x, xmax, out_mask_, o + i, last)) {
        last = unfold(d + i, n - i, x, xmax, out_mask_, o + i);
      }
      last_ = static_cast<std::int64_t>(last);
    }
    sink_.append(o, n);
    interval_pos_ += n;
  }

  // n zero residuals: the last sample again (zero without preprocessing), as
  // one fill.
  void emit_zeros(std::uint64_t n) {
    if (n == 0) return;
    // A last sample outside the range (only damaged data leaves one) moves
    // even on a zero residual: those go one by one.
    const std::int64_t xmin = signed_ ? -xmax_ - 1 : 0;
    if (pre_ && interval_pos_ > 0 && (last_ < xmin || last_ > xmax_)) {
      for (; n > 0; --n) put(0);
      return;
    }
    room_ -= static_cast<std::int64_t>(n) * s_;
    if (pre_ && interval_pos_ == 0) last_ = 0;
    sink_.fill(pre_ ? static_cast<std::uint32_t>(last_) & out_mask_ : 0u, n);
    interval_pos_ += n;
  }

  void put(std::uint32_t d) {
    room_ -= s_;
    if (!pre_) {
      sink_.push(static_cast<std::uint32_t>(extend(d)) & out_mask_);
    } else if (interval_pos_ == 0) {
      const std::int64_t x = extend(d);
      last_ = x;
      sink_.push(static_cast<std::uint32_t>(x) & out_mask_);
    } else {
      const std::int64_t dd = d;
      const std::int64_t half = dd / 2 + dd % 2;
      const std::int64_t x = last_;
      std::int64_t y;
      if (!signed_) {
        const std::uint64_t ux = static_cast<std::uint64_t>(x);
        const std::uint64_t mask = (ux & static_cast<std::uint64_t>(xmax_ / 2 + 1)) ? xmax_ : 0;
        if ((ux ^ mask) < static_cast<std::uint64_t>(half)) {
          y = static_cast<std::int64_t>(static_cast<std::uint64_t>(dd) ^ mask);
        } else {
          y = (dd % 2 == 0) ? x + dd / 2 : x - (dd + 1) / 2;
        }
      } else if (x < 0 && xmax_ + x + 1 < half) {
        y = dd - xmax_ - 1;
      } else if (x >= 0 && xmax_ - x < half) {
        y = xmax_ - dd;
      } else {
        y = (dd % 2 == 0) ? x + dd / 2 : x - (dd + 1) / 2;
      }
      last_ = y;
      sink_.push(static_cast<std::uint32_t>(y) & out_mask_);
    }
    ++interval_pos_;
  }

  Step fail(std::string text) {
    error_ = std::move(text);
    return Step::Error;
  }

  // The zero blocks a fundamental sequence of `fs` zeros stands for, written
  // now when the room holds them, else one by one in ZeroOutput.
  Step zero_run(std::uint64_t fs) {
    std::uint64_t blocks = fs + 1;
    const std::uint64_t interval = std::uint64_t{rsi_} * j_;
    if (blocks == 5) {
      const std::uint64_t b = interval_pos_ / j_;
      blocks = std::min<std::uint64_t>(64 - (b % 64), rsi_ - b);
    } else if (blocks > 5) {
      blocks -= 1;
    }
    const std::uint64_t zeros = blocks * j_ - ref_;
    if (zeros > interval - interval_pos_) {
      return fail(fmt::format(
          "a run of {} zero blocks ({} values) passes the end of its reference sample interval, which "
          "has {} values left",
          blocks, zeros, interval - interval_pos_));
    }
    if (room_ >= static_cast<std::int64_t>(zeros * s_)) {
      emit_zeros(zeros);
      mode_ = Mode::NextCds;
    } else {
      pending_ = zeros;
      mode_ = Mode::ZeroOutput;
    }
    return Step::Continue;
  }

  Step second_extension_fail(std::uint64_t m) {
    return fail(fmt::format("a second-extension code of {} is beyond the largest, 90", m));
  }

  // One whole block with no checks of the input or the room on the way:
  // fast() holds at its start.
  Step fast_block() {
    const std::uint32_t id = take_checked(id_len_);
    if (id == 0) {
      const bool second_extension = take_checked(1) != 0;
      if (forms_) ++(second_extension ? forms_->second_extension : forms_->zero);
      if (ref_) put(take_checked(b_));
      if (!second_extension) {
        const std::uint32_t got = read_fs_block(1, 0, codes_.data());
        if (got == 0) return Step::Exit;
        const Step s = zero_run(codes_[0]);
        if (s != Step::Continue || mode_ != Mode::NextCds) return s;
      } else {
        const std::uint32_t wanted = static_cast<std::uint32_t>(codes_.size());
        const std::uint32_t got = read_fs_block(wanted, 0, codes_.data());
        // Pairs from the block's first even position: a reference sample
        // leaves the first code only its second residual.
        std::uint32_t* out = block_.data();
        std::uint32_t beyond = 0;
        for (std::uint32_t c = 0; c < got; ++c) {
          const std::uint32_t m = codes_[c];
          beyond |= m > 90;
          const SePair pair = kSePairs[std::min<std::uint32_t>(m, 90)];
          out[2 * c] = pair.first;
          out[2 * c + 1] = pair.second;
        }
        if (beyond) {
          for (std::uint32_t c = 0; c < got; ++c) {
            if (codes_[c] > 90) return second_extension_fail(codes_[c]);
          }
        }
        // An odd block size must not spill a sample into the next block.
        const std::uint32_t n = std::min(2 * got, j_) - ref_;
        emit(block_.data() + ref_, n);
        if (got < wanted) return Step::Exit;
      }
    } else if (id == (1u << id_len_) - 1) {
      if (forms_) ++forms_->uncompressed;
      // fast() leaves the block's bits and eight octets more unread.
      read_fixed(b_, j_, false);
      emit(block_.data(), j_, true);
    } else {
      const unsigned k = id - 1;
      if (forms_) ++forms_->split, forms_->split_k |= std::uint64_t{1} << k;
      if (ref_) put(take_checked(b_));
      if (read_fs_block(encoded_block_, k, block_.data()) < encoded_block_) return Step::Exit;
      if (k > 0 && octets_unread() < std::uint64_t{k} * encoded_block_ / 8 + 9) {
        // Sequences longer than any encoder writes (a damaged or cut stream)
        // leave too little for the fixed-width reader: the low bits are read
        // one by one, as far as they go.
        k_ = k;
        counter_ = 0;
        mode_ = Mode::SplitOutput;
        return Step::Continue;
      }
      // The check above leaves at least eight unread octets past these bits.
      if (k > 0) read_fixed(k, encoded_block_, true);
      emit(block_.data(), encoded_block_);
    }
    next_cds();
    return Step::Continue;
  }

  // n bits (at most 32) the fast path knows are there.
  [[gnu::always_inline]] std::uint32_t take_checked(unsigned n) {
    std::uint32_t v = 0;
    (void)raw(n, v);
    return v;
  }

  void next_cds() {
    if (interval_pos_ >= std::uint64_t{rsi_} * j_) {
      interval_pos_ = 0;
      if (pre_) ref_ = 1;
      if (flags_ & kPadInterval) avail_ -= avail_ % 8;
    } else {
      ref_ = 0;
    }
    encoded_block_ = j_ - ref_;
    mode_ = Mode::Id;
  }

  Step step() {
    switch (mode_) {
      case Mode::Id: {
        if (!room_for_sample()) return Step::Exit;
        std::uint32_t id;
        if (!raw(id_len_, id)) return Step::Exit;
        if (id == 0) {
          mode_ = Mode::LowEntropy;
        } else if (id == (1u << id_len_) - 1) {
          counter_ = j_;
          mode_ = Mode::UncompCopy;
          if (forms_) ++forms_->uncompressed;
        } else {
          k_ = id - 1;
          mode_ = Mode::Split;
          if (forms_) ++forms_->split, forms_->split_k |= std::uint64_t{1} << k_;
        }
        return Step::Continue;
      }
      case Mode::LowEntropy: {
        std::uint32_t bit;
        if (!raw(1, bit)) return Step::Exit;
        second_extension_ = bit != 0;
        if (forms_) ++(second_extension_ ? forms_->second_extension : forms_->zero);
        mode_ = Mode::LowEntropyRef;
        return Step::Continue;
      }
      case Mode::LowEntropyRef: {
        if (ref_) {
          std::uint32_t v;
          if (!room_for_sample() || !raw(b_, v)) return Step::Exit;
          put(v);
        }
        fs_ = 0;
        counter_ = ref_;
        mode_ = second_extension_ ? Mode::SeDecode : Mode::ZeroBlock;
        return Step::Continue;
      }
      case Mode::ZeroBlock: {
        if (!fs_next()) return Step::Exit;
        const std::uint64_t fs = fs_;
        fs_ = 0;
        return zero_run(fs);
      }
      case Mode::ZeroOutput:
        while (pending_) {
          if (!room_for_sample()) return Step::Exit;
          put(0);
          --pending_;
        }
        mode_ = Mode::NextCds;
        return Step::Continue;
      case Mode::SeDecode:
        while (counter_ < j_) {
          if (!have_pair_) {
            if (!fs_next()) return Step::Exit;
            pair_ = fs_;
            fs_ = 0;
            if (pair_ > 90) return second_extension_fail(pair_);
            have_pair_ = true;
            pair_first_done_ = false;
          }
          const auto [i0, ms] = kSecondExtension[pair_];
          const std::uint32_t d1 = static_cast<std::uint32_t>(pair_) - ms;
          if ((counter_ & 1) == 0 && !pair_first_done_) {
            if (!room_for_sample()) return Step::Exit;
            put(i0 - d1);
            ++counter_;
            pair_first_done_ = true;
          }
          if (counter_ < j_) {
            if (!room_for_sample()) return Step::Exit;
            put(d1);
            ++counter_;
          }
          have_pair_ = false;
        }
        mode_ = Mode::NextCds;
        return Step::Continue;
      case Mode::Split:
        if (ref_) {
          std::uint32_t v;
          if (!room_for_sample() || !raw(b_, v)) return Step::Exit;
          put(v);
        }
        counter_ = 0;
        fs_ = 0;
        mode_ = Mode::SplitFs;
        return Step::Continue;
      case Mode::SplitFs:
        while (counter_ < encoded_block_) {
          if (!fs_next()) return Step::Exit;
          block_[counter_++] = static_cast<std::uint32_t>(fs_ << k_);
          fs_ = 0;
        }
        counter_ = 0;
        mode_ = Mode::SplitOutput;
        return Step::Continue;
      case Mode::SplitOutput:
        while (counter_ < encoded_block_) {
          std::uint32_t low;
          if (!room_for_sample() || !raw(k_, low)) return Step::Exit;
          put(block_[counter_++] + low);
        }
        mode_ = Mode::NextCds;
        return Step::Continue;
      case Mode::UncompCopy:
        while (counter_) {
          std::uint32_t v;
          if (!room_for_sample() || !raw(b_, v)) return Step::Exit;
          put(v);
          --counter_;
        }
        mode_ = Mode::NextCds;
        return Step::Continue;
      case Mode::NextCds:
        next_cds();
        return Step::Continue;
    }
    return Step::Exit;
  }

  BlockForms* forms_;
  Sink& sink_;
  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
  std::uint64_t acc_ = 0;
  unsigned avail_ = 0;

  unsigned b_, flags_, j_, rsi_, s_;
  std::uint64_t max_samples_;
  unsigned id_len_ = 3;
  bool pre_ = false, signed_ = false;
  std::int64_t xmax_ = 0;
  std::uint32_t out_mask_ = 0;
  std::uint64_t in_block_len_ = 0;
  std::int64_t out_block_len_ = 0;

  Mode mode_ = Mode::Id;
  std::uint32_t ref_ = 0, encoded_block_ = 0, k_ = 0, counter_ = 0;
  bool second_extension_ = false, have_pair_ = false, pair_first_done_ = false;
  std::uint64_t fs_ = 0, pair_ = 0, pending_ = 0;
  std::int64_t room_ = 0;
  std::uint64_t interval_pos_ = 0;  // samples of the current reference sample interval
  std::int64_t last_ = 0;
  std::vector<std::uint32_t> block_;
  std::vector<std::uint32_t> codes_;  // a second-extension block's pair codes
  std::vector<std::uint32_t> post_;   // a run's samples on their way to the sink
  std::string error_;
};

GribResult<void> check(const Parameters& p, std::uint64_t max_samples) {
  if (p.bits_per_sample < 1 || p.bits_per_sample > 32) {
    return message_error(
        fmt::format("CCSDS packing of {} bits per value cannot be decoded (1 to 32)", p.bits_per_sample));
  }
  if (p.block_size == 0)
    return message_error("CCSDS packing with a block size of 0 values cannot be decoded");
  if (p.reference_interval == 0) {
    return message_error("CCSDS packing with a reference sample interval of 0 blocks cannot be decoded");
  }
  if (max_samples > kMaxFieldValues) {
    return message_error(fmt::format("CCSDS field of {} values exceeds the {} values a field may hold",
                                     max_samples, kMaxFieldValues));
  }
  return {};
}

template <class Sink>
auto decode_into(const Parameters& p, std::span<const std::uint8_t> input, std::uint64_t max_samples,
                 Sink sink, BlockForms* forms) -> GribResult<decltype(sink.take())> {
  if (auto ok = check(p, max_samples); !ok) return std::unexpected(ok.error());
  if (auto ok = CcsdsDecoder<Sink>(p, input, max_samples, sink, forms).run(); !ok) {
    return std::unexpected(ok.error());
  }
  return sink.take();
}

}  // namespace

GribResult<std::vector<std::uint32_t>> decode(const Parameters& p, std::span<const std::uint8_t> input,
                                              std::uint64_t max_samples, BlockForms* forms) {
  return decode_into(p, input, max_samples, SampleSink(), forms);
}

GribResult<std::vector<double>> decode_values(const Parameters& p, std::span<const std::uint8_t> input,
                                              std::uint64_t max_samples, const ValueFormula& f) {
  return decode_into(p, input, max_samples, ValueSink(f), nullptr);
}

}  // namespace grib::ccsds
