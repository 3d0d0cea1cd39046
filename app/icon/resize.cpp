/*
 * Resamples RGBA pictures in two passes, first across each row and then down each column, with a
 * Lanczos kernel. taps_for works out for one axis which source pixels feed each output pixel and
 * with what weights; resize_lanczos3 calls it once per axis and applies the result. Colour is
 * multiplied by alpha before the passes and divided by it after them.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/icon/codec.hpp"

namespace gustline {
namespace {

double sinc(double x) {
  if (x == 0) return 1;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

// Whole-number distances other than 0 give zero weight, and between 1 and 2 the weight is
// negative, so sums can overshoot the source range.
double lanczos3(double x) {
  return std::abs(x) < 3 ? sinc(x) * sinc(x / 3) : 0;
}

// For each output position, the first source index and the normalised weights.
struct Taps {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> count;
  std::vector<double> weights;  // `span` per output position
  std::uint32_t span = 0;
};

// Works out one axis; dst must not be zero. Shrinking 100 to 50 gives scale 2, support 6 and span
// 13; output 0 has its centre at 1, and its window from -5 to 7 is cut to sources 0 to 6.
Taps taps_for(std::uint32_t src, std::uint32_t dst) {
  Taps t;
  const double ratio = static_cast<double>(src) / dst;
  const double scale = std::max(ratio, 1.0);  // widen the filter when shrinking
  const double support = 3 * scale;
  t.span = static_cast<std::uint32_t>(std::ceil(support) * 2 + 1);
  t.first.resize(dst);
  t.count.resize(dst);
  t.weights.assign(static_cast<std::size_t>(dst) * t.span, 0.0);
  for (std::uint32_t o = 0; o < dst; ++o) {
    const double centre = (o + 0.5) * ratio;
    const auto lo = static_cast<std::int64_t>(std::max(0.0, std::floor(centre - support)));
    const auto hi = static_cast<std::int64_t>(std::min<double>(src, std::ceil(centre + support)));
    double* w = &t.weights[static_cast<std::size_t>(o) * t.span];
    double sum = 0;
    std::uint32_t n = 0;
    for (std::int64_t i = lo; i < hi && n < t.span; ++i, ++n) {
      w[n] = lanczos3((static_cast<double>(i) + 0.5 - centre) / scale);
      sum += w[n];
    }
    // Windows cut at an edge lose weight; dividing by the sum keeps a flat colour flat there.
    if (sum != 0)
      for (std::uint32_t k = 0; k < n; ++k) w[k] /= sum;
    t.first[o] = static_cast<std::uint32_t>(lo);
    t.count[o] = n;
  }
  return t;
}

}  // namespace

RgbaImage resize_lanczos3(const RgbaImage& src, std::uint32_t width, std::uint32_t height) {
  RgbaImage out{std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4), width, height};
  if (width == 0 || height == 0 || src.width == 0 || src.height == 0) return out;

  // Premultiplied floats.
  std::vector<double> pm(static_cast<std::size_t>(src.width) * src.height * 4);
  for (std::size_t p = 0; p < pm.size() / 4; ++p) {
    const double a = src.pixels[p * 4 + 3] / 255.0;
    for (int c = 0; c < 3; ++c) pm[p * 4 + c] = src.pixels[p * 4 + c] / 255.0 * a;
    pm[p * 4 + 3] = a;
  }

  const Taps h = taps_for(src.width, width);
  // Already at the new width but still at the source height.
  std::vector<double> rows(static_cast<std::size_t>(width) * src.height * 4, 0.0);
  for (std::uint32_t y = 0; y < src.height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const double* w = &h.weights[static_cast<std::size_t>(x) * h.span];
      double acc[4] = {0, 0, 0, 0};
      for (std::uint32_t k = 0; k < h.count[x]; ++k) {
        const double* s = &pm[(static_cast<std::size_t>(y) * src.width + h.first[x] + k) * 4];
        for (int c = 0; c < 4; ++c) acc[c] += s[c] * w[k];
      }
      std::copy(acc, acc + 4, &rows[(static_cast<std::size_t>(y) * width + x) * 4]);
    }
  }

  const Taps v = taps_for(src.height, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const double* w = &v.weights[static_cast<std::size_t>(y) * v.span];
    for (std::uint32_t x = 0; x < width; ++x) {
      double acc[4] = {0, 0, 0, 0};
      for (std::uint32_t k = 0; k < v.count[y]; ++k) {
        const double* s = &rows[(static_cast<std::size_t>(v.first[y] + k) * width + x) * 4];
        for (int c = 0; c < 4; ++c) acc[c] += s[c] * w[k];
      }
      // Negative weights can push alpha outside 0 to 1.
      const double a = std::clamp(acc[3], 0.0, 1.0);
      std::uint8_t* d = &out.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
      const auto a8 = static_cast<std::uint8_t>(std::lround(a * 255));
      for (int c = 0; c < 3; ++c) {
        // Undoes the premultiplying; alpha that rounds to 0 gives black, which also avoids
        // dividing by zero.
        const double colour = a8 == 0 ? 0 : std::clamp(acc[c] / a, 0.0, 1.0);
        d[c] = static_cast<std::uint8_t>(std::lround(colour * 255));
      }
      d[3] = a8;
    }
  }
  return out;
}

}  // namespace gustline
