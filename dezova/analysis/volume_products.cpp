/*
 * Resamples a stack of tilts onto a horizontal slice or a 3D block of codes. Both builders walk
 * their ground grid in parallel by row, gather at each point one sample per tilt that has a value
 * there, ordered by beam height, and ask column_value_at for the value at the wanted height. The
 * slice keeps floating-point values, while the block encodes them again over the first image's
 * range.
 */
#include "dezova/analysis/volume_products.hpp"

#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/numeric.hpp"
#include "dezova/analysis/beam_geometry.hpp"

namespace dezova {
namespace {

float value_span(const SweepImage& first) {
  return sweep_code_span(first.value_min, first.value_max);
}

// The column at east offset x and north offset y (km), every value read on the
// first image's range; `out` is cleared and refilled.
void sample_flat_column(SweepImageRefs images, double x, double y,
                        std::vector<ColumnSample>& out) {
  out.clear();
  const double d = std::sqrt(x * x + y * y);
  if (d < 0.5) return;
  // The east offset goes first, so the angle runs clockwise from north: x = 10, y = 0 gives 90
  // degrees.
  double azimuth = std::fmod(std::atan2(x, y) / base::kRadPerDeg, 360.0);
  if (azimuth < 0) azimuth += 360.0;
  // Reads the front image unconditionally, so callers must turn away an empty list first, as both
  // builders do.
  const float lo = images.front()->value_min;
  const float span = value_span(*images.front());
  for (const SweepImage* image : images) {
    const SweepImage& img = *image;
    if (img.az_bins == 0) continue;
    const double elevation = static_cast<double>(img.elevation_deg);
    const double r = d / std::cos(elevation * base::kRadPerDeg);
    // The floor keeps the division below finite when an image has a gate interval of 0.
    const double spacing =
        std::max(static_cast<double>(img.gate_interval_km), static_cast<double>(kSweepMinSpan));
    const double nearest = std::round((r - static_cast<double>(img.first_gate_km)) / spacing);
    if (!(nearest >= 0.0)) continue;
    const auto gate = base::sat_cast<std::size_t>(nearest);
    if (gate >= img.gate_count) continue;
    const std::size_t row = row_for_azimuth(azimuth, img.az_bins);
    const std::size_t index = row * img.gate_count + gate;
    // Codes 0 and 1 carry no value, so such a tilt adds no sample instead of a false low one.
    if (index >= img.codes.size() || img.codes[index] < 2) continue;
    out.push_back(
        {beam_height_km(r, elevation), lo + (static_cast<float>(img.codes[index] - 2) / 253.0f) * span});
  }
  // Puts the column in ascending height whatever order the images came in; samples at equal
  // heights keep the image order.
  std::ranges::stable_sort(
      out, [](const ColumnSample& a, const ColumnSample& b) { return a.height_km < b.height_km; });
}

}  // namespace

std::optional<CappiGrid> build_cappi_grid(std::span<const SweepImage> images, float height_km) {
  return build_cappi_grid(sweep_image_refs(images), height_km);
}

std::optional<CappiGrid> build_cappi_grid(SweepImageRefs images, float height_km) {
  if (images.empty()) return std::nullopt;
  CappiGrid grid;
  grid.height_km = height_km;
  grid.cells.assign(grid.size * grid.size, std::nullopt);
  // Each task has its own column buffer and writes only row r, so the tasks need no lock.
  tbb::parallel_for(std::uint64_t{0}, grid.size, [&](std::uint64_t r) {
    std::vector<ColumnSample> column;
    column.reserve(images.size());
    const double y = 150.0 - static_cast<double>(r) * 300.0 / 255.0;
    for (std::uint64_t c = 0; c < grid.size; ++c) {
      sample_flat_column(images, static_cast<double>(c) * 300.0 / 255.0 - 150.0, y, column);
      grid.cells[r * grid.size + c] = column_value_at(column, height_km);
    }
  });
  return grid;
}

std::optional<VolumeTexture> build_volume_texture(std::span<const SweepImage> images) {
  return build_volume_texture(sweep_image_refs(images));
}

std::optional<VolumeTexture> build_volume_texture(SweepImageRefs images) {
  if (images.empty()) return std::nullopt;
  VolumeTexture tex;
  tex.value_min = images.front()->value_min;
  tex.value_max = images.front()->value_max;
  // Starts as all "no value"; voxels skipped below simply keep their 0.
  tex.codes.assign(tex.size * tex.size * tex.layers, 0);
  const float span = value_span(*images.front());
  const std::uint64_t layer_stride = tex.size * tex.size;
  tbb::parallel_for(std::uint64_t{0}, tex.size, [&](std::uint64_t i) {
    std::vector<ColumnSample> column;
    column.reserve(images.size());
    const double y = static_cast<double>(i) * 300.0 / 191.0 - 150.0;
    // The column is sampled once per ground point and then serves every layer above it.
    for (std::uint64_t q = 0; q < tex.size; ++q) {
      sample_flat_column(images, static_cast<double>(q) * 300.0 / 191.0 - 150.0, y, column);
      if (column.empty()) continue;
      for (std::uint64_t k = 0; k < tex.layers; ++k) {
        const double h = static_cast<double>(k) * 18.0 / 47.0;
        const auto v = column_value_at(column, h);
        if (!v) continue;
        // t = 0 encodes as 2 and t = 1 as 255, so a voxel with a value never takes code 0 or 1.
        const float t = std::clamp((*v - tex.value_min) / span, 0.0f, 1.0f);
        tex.codes[k * layer_stride + i * tex.size + q] =
            static_cast<std::uint8_t>(base::sat_cast<std::uint8_t>(t * 253.0f) + 2);
      }
    }
  });
  return tex;
}

}  // namespace dezova
