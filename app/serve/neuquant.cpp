/*
 * Reduces one RGBA frame to 256 colours by training a row of 256 colour entries on its pixels,
 * then giving each pixel the nearest trained entry. Training pulls a winning entry and its
 * neighbours in the row towards each sampled colour, with a strength and reach that shrink as it
 * goes. The order of calls is fixed: learn works on colours scaled by 16, finish turns them into
 * bytes, writes the palette, sorts by green and fills the index, and search relies on that order
 * and index. The network lives for one call, so frames share no state.
 */
#include "app/serve/neuquant.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace gustline {
namespace {

// The network's constants in fixed point, as the method defines them.
constexpr int kNetSize = 256;
constexpr int kMaxNetPos = kNetSize - 1;
constexpr int kPrimes[] = {499, 491, 487, 503};
constexpr int kNetBiasShift = 4;  // colour values carry 4 extra bits
constexpr int kCycles = 100;      // learning cycles
constexpr int kIntBiasShift = 16;
constexpr int kIntBias = 1 << kIntBiasShift;
constexpr int kGammaShift = 10;
constexpr int kBetaShift = 10;
constexpr int kBeta = kIntBias >> kBetaShift;
constexpr int kBetaGamma = kIntBias << (kGammaShift - kBetaShift);
constexpr int kInitRad = kNetSize >> 3;
constexpr int kRadiusBiasShift = 6;
constexpr int kRadiusBias = 1 << kRadiusBiasShift;
// The radius carries 6 fraction bits so that it can shrink by a thirtieth at a time: a reach of 32
// is held as 2048, and one step gives 2048 - 68 = 1980, a reach of 30.
constexpr int kInitRadius = kInitRad * kRadiusBias;
constexpr int kRadiusDec = 30;
constexpr int kAlphaBiasShift = 10;
constexpr int kInitAlpha = 1 << kAlphaBiasShift;
constexpr int kRadBiasShift = 8;
constexpr int kRadBias = 1 << kRadBiasShift;
constexpr int kAlphaRadBias = 1 << (kAlphaBiasShift + kRadBiasShift);

class Network {
 public:
  // Entries start as an even grey ramp, v = 16 * i, with equal frequencies that sum to kIntBias.
  // The fourth value remembers the palette slot through the sort in finish.
  Network() {
    for (int i = 0; i < kNetSize; ++i) {
      const int v = (i << (kNetBiasShift + 8)) / kNetSize;
      net_[i] = {v, v, v, i};
      freq_[i] = kIntBias / kNetSize;
      bias_[i] = 0;
    }
  }

  void learn(std::span<const std::uint8_t> rgba, std::size_t pixels, int sample_factor) {
    const int alphadec = 30 + (sample_factor - 1) / 3;
    const std::size_t samples = pixels / static_cast<std::size_t>(sample_factor);
    std::size_t delta = samples / kCycles;
    // Below 100 samples the decay runs after every sample; a delta of 0 would divide by zero in
    // the test at the loop's end.
    if (delta == 0) delta = 1;
    int alpha = kInitAlpha;
    int radius = kInitRadius;
    int rad = radius >> kRadiusBiasShift;
    if (rad <= 1) rad = 0;
    set_radpower(rad, alpha);
    // A step prime to the pixel count visits the pixels spread over the frame.
    std::size_t step = kPrimes[3];
    // A prime that does not divide the pixel count shares no factor with it, so the walk meets
    // every pixel before it repeats one. For 4990 pixels 499 divides, and 491 is taken.
    for (int p : kPrimes)
      if (pixels % static_cast<std::size_t>(p) != 0) {
        step = static_cast<std::size_t>(p);
        break;
      }
    std::size_t pos = 0;
    for (std::size_t i = 0; i < samples;) {
      const std::uint8_t* px = rgba.data() + pos * 4;
      const int r = px[0] << kNetBiasShift, g = px[1] << kNetBiasShift, b = px[2] << kNetBiasShift;
      const int j = contest(r, g, b);
      alter_single(alpha, j, r, g, b);
      if (rad) alter_neighbours(rad, j, r, g, b);
      pos = (pos + step) % pixels;
      ++i;
      if (i % delta == 0) {
        alpha -= alpha / alphadec;
        radius -= radius / kRadiusDec;
        rad = radius >> kRadiusBiasShift;
        // A reach of 1 holds no neighbour to move. With 0 the loop in set_radpower, which divides
        // by rad squared, does not run either.
        if (rad <= 1) rad = 0;
        set_radpower(rad, alpha);
      }
    }
  }

  // Back to 8-bit colours, then sorted on green with an index for the search.
  void finish(std::array<std::uint8_t, 256 * 3>& palette) {
    // Adding 8 before the shift rounds to the nearest byte: 24 becomes 2. A value of 4088 would
    // round to 256, hence the cap.
    for (auto& n : net_)
      for (int c = 0; c < 3; ++c) n[c] = std::min(255, (n[c] + (1 << (kNetBiasShift - 1))) >> kNetBiasShift);
    // Slots come from n[3], not from the position in the row, so the sort below leaves the palette
    // as it is and search can return n[3].
    for (const auto& n : net_)
      for (int c = 0; c < 3; ++c) palette[static_cast<std::size_t>(n[3]) * 3 + c] = static_cast<std::uint8_t>(n[c]);
    int previous = 0, start = 0;
    for (int i = 0; i < kNetSize; ++i) {
      int small = i, small_val = net_[i][1];
      for (int j = i + 1; j < kNetSize; ++j)
        if (net_[j][1] < small_val) small = j, small_val = net_[j][1];
      std::swap(net_[i], net_[small]);
      if (small_val != previous) {
        // A green value points to the middle of its run, and absent values point to the next run's
        // start. If entries 10 to 13 have green 40 and entry 14 has 45, index_[40] is 12 and
        // index_[41] to index_[44] are 14.
        index_[previous] = (start + i) >> 1;
        for (int j = previous + 1; j < small_val; ++j) index_[j] = i;
        previous = small_val;
        start = i;
      }
    }
    index_[previous] = (start + kMaxNetPos) >> 1;
    for (int j = previous + 1; j < 256; ++j) index_[j] = kMaxNetPos;
  }

  // The palette entry nearest a colour (sum of channel distances), searched
  // outwards from the entries of the same green.
  std::uint8_t search(int r, int g, int b) const {
    // The largest possible distance is 3 * 255 = 765, so the first entry looked at replaces this
    // start value.
    int best_d = 1000, best = 0;
    int i = index_[g], j = i - 1;
    auto consider = [&](const std::array<int, 4>& n, int green_distance) {
      int d = green_distance + std::abs(n[0] - r);
      if (d >= best_d) return;
      d += std::abs(n[2] - b);
      if (d < best_d) best_d = d, best = n[3];
    };
    while (i < kNetSize || j >= 0) {
      if (i < kNetSize) {
        const int d = net_[i][1] - g;
        // Green only grows in this direction: once its gap alone reaches best_d, no later entry
        // can be nearer, and this side is closed.
        if (d >= best_d) {
          i = kNetSize;
        } else {
          // The gap is negative when the wanted green lies above every entry, since the search
          // then starts at the last one.
          consider(net_[i], std::abs(d));
          ++i;
        }
      }
      if (j >= 0) {
        const int d = g - net_[j][1];
        if (d >= best_d) {
          j = -1;
        } else {
          consider(net_[j], std::abs(d));
          --j;
        }
      }
    }
    return static_cast<std::uint8_t>(best);
  }

 private:
  void set_radpower(int rad, int alpha) {
    // The pull falls off with the square of the distance i. For rad 32 and i 16 the factor is 768
    // * 256 / 1024 = 192, or three quarters of alpha once kAlphaRadBias is divided out.
    for (int i = 0; i < rad; ++i) radpower_[i] = alpha * (((rad * rad - i * i) * kRadBias) / (rad * rad));
  }

  // The winning neuron for a colour: the nearest one after a bias against
  // neurons that win often, so rare colours get neurons of their own too.
  int contest(int r, int g, int b) {
    int best_d = 0x7fffffff, best_bias_d = best_d, best = -1, best_bias = -1;
    for (int i = 0; i < kNetSize; ++i) {
      const auto& n = net_[i];
      const int d = std::abs(n[0] - r) + std::abs(n[1] - g) + std::abs(n[2] - b);
      if (d < best_d) best_d = d, best = i;
      // Each win takes 65536 from an entry's bias, which this shift turns into 16 more distance,
      // one step of an 8-bit channel.
      const int bias_d = d - (bias_[i] >> (kIntBiasShift - kNetBiasShift));
      if (bias_d < best_bias_d) best_bias_d = bias_d, best_bias = i;
      const int beta_freq = freq_[i] >> kBetaShift;
      freq_[i] -= beta_freq;
      bias_[i] += beta_freq << kGammaShift;
    }
    // The truly nearest entry pays for the win, while the caller moves the one that was nearest
    // after the bias; they can differ.
    freq_[best] += kBeta;
    bias_[best] -= kBetaGamma;
    return best_bias;
  }

  void alter_single(int alpha, int i, int r, int g, int b) {
    auto& n = net_[i];
    n[0] -= (alpha * (n[0] - r)) / kInitAlpha;
    n[1] -= (alpha * (n[1] - g)) / kInitAlpha;
    n[2] -= (alpha * (n[2] - b)) / kInitAlpha;
  }

  void alter_neighbours(int rad, int i, int r, int g, int b) {
    // Both bounds are exclusive, so at most rad - 1 entries move on each side and m stays inside
    // the part of radpower_ that set_radpower filled.
    const int lo = std::max(i - rad, -1), hi = std::min(i + rad, kNetSize);
    int j = i + 1, k = i - 1, m = 1;
    auto move = [&](std::array<int, 4>& n, int a) {
      n[0] -= (a * (n[0] - r)) / kAlphaRadBias;
      n[1] -= (a * (n[1] - g)) / kAlphaRadBias;
      n[2] -= (a * (n[2] - b)) / kAlphaRadBias;
    };
    while (j < hi || k > lo) {
      const int a = radpower_[m++];
      if (j < hi) move(net_[j++], a);
      if (k > lo) move(net_[k--], a);
    }
  }

  std::array<std::array<int, 4>, kNetSize> net_{};  // R, G, B (biased), original index
  std::array<int, kNetSize> freq_{};
  std::array<int, kNetSize> bias_{};
  std::array<int, kInitRad> radpower_{};
  std::array<int, 256> index_{};
};

}  // namespace

QuantisedFrame neuquant_frame(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                              int sample_factor) {
  QuantisedFrame out;
  const std::size_t pixels = std::size_t{width} * height;
  // An empty frame or a buffer too short for its size gives empty indices and an all-zero palette.
  if (pixels == 0 || rgba.size() < pixels * 4) return out;
  sample_factor = std::clamp(sample_factor, 1, 30);
  Network net;
  net.learn(rgba, pixels, sample_factor);
  net.finish(out.palette);
  out.indices.resize(pixels);
  // Map images are mostly runs of one colour: a run costs one search.
  std::uint32_t last = 0;
  std::uint8_t last_index = net.search(rgba[0], rgba[1], rgba[2]);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* px = rgba.data() + i * 4;
    // Alpha is left out, so pixels that differ only there stay in one run.
    const std::uint32_t colour = std::uint32_t{px[0]} | std::uint32_t{px[1]} << 8 | std::uint32_t{px[2]} << 16;
    if (i == 0 || colour != last) last = colour, last_index = net.search(px[0], px[1], px[2]);
    out.indices[i] = last_index;
  }
  return out;
}

}  // namespace gustline
