// --headless-diff [FIELD [OUT]]: where two models disagree about one field,
// first minus second on the grid both cover, drawn blue (lower) to red
// (higher) over the command basemap.

#include <fmt/chrono.h>
#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/headless/frame.hpp"
#include "app/headless/gridded.hpp"
#include "app/headless/jobs.hpp"
#include "app/render/grid_overlay.hpp"
#include "base/number_text.hpp"
#include "base/numeric.hpp"
#include "dezova/feeds/models/hrrr.hpp"
#include "dezova/products/model_difference.hpp"

namespace gustline {
namespace {

struct DiffField {
  std::string_view word;
  bool global;  // GFS - ECMWF; otherwise HRRR - RAP
  std::string_view name, level;
  double floor;
  float scale;
  std::string_view units;
  float dead_zone, full_scale;
};

const DiffField kDiffFields[] = {
    {"mslp", true, "", "", 0, 0.01f, "hPa", 0.5f, 8.0f},
    {"gh500", true, "", "", 0, 0.1f, "dam", 1.0f, 12.0f},
    {"t2m", true, "", "", 0, 1.0f, "°C", 0.5f, 6.0f},
    {"wind10m", true, "", "", 0, base::kKnotsPerMetrePerSecondF, "kt", 2.0f, 20.0f},
    {"cape", false, "CAPE", "surface", 0.0, 1.0f, "J/kg", 200.0f, 1500.0f},
    {"srh", false, "HLCY", "3000-0 m above ground", -std::numeric_limits<double>::infinity(), 1.0f, "m²/s²",
     25.0f, 150.0f},
};

std::string valid_text(base::SysTime t) {
  return fmt::format("{:%Y-%m-%d %H:%M:%S} UTC", std::chrono::floor<std::chrono::seconds>(t));
}

}  // namespace

base::Status run_headless_diff(const std::string& word, const std::string& out) {
  const DiffField* f = nullptr;
  for (const auto& d : kDiffFields)
    if (d.word == word) f = &d;
  if (!f) return base::fail(fmt::format("unknown difference field '{}'", word));
  if (f->global) return base::fail(fmt::format("the global-model field '{}' is {}", word, kNotInThisBuild));

  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    const dezova::ModelFieldSpec spec{std::string(f->name), std::string(f->level), f->floor};
    auto first = dezova::find_latest_hrrr_run(frame.client(), spec, 0, dezova::RegionalModel::Hrrr);
    if (!first) return base::fail(first.error());
    auto second = dezova::find_latest_hrrr_run(frame.client(), spec, 0, dezova::RegionalModel::Rap);
    if (!second) return base::fail(second.error());
    auto d = dezova::difference_model_grids(first->grid, second->grid);
    if (!d) return base::fail(d.error());

    std::vector<float> finite;
    for (float v : d->values)
      if (std::isfinite(v)) finite.push_back(v);
    if (finite.empty())
      return base::fail(
          fmt::format("the two models have no value in common for {} (no finite difference)", word));
    std::sort(finite.begin(), finite.end());
    const auto pct = [&](double p) {
      return finite[static_cast<std::size_t>(static_cast<double>(finite.size() - 1) * p)] * f->scale;
    };
    report("HRRR ({}) \u2212 RAP ({}) {}: {}x{} of {} finite, spread {}..{}, middle 90% {}..{}, median {} {}",
           valid_text(first->run_time), valid_text(second->run_time), word, d->nx, d->ny, finite.size(),
           base::fixed_number(finite.front() * f->scale, 2), base::fixed_number(finite.back() * f->scale, 2),
           base::fixed_number(pct(0.05), 2), base::fixed_number(pct(0.95), 2),
           base::fixed_number(pct(0.5), 2), f->units);

    GridUpload layer = build_field_lut(GridOverlayKind::ModelDiff, field_grid_of(*d));
    layer.kind = GridOverlayKind::ModelDiff;
    layer.lut = build_difference_ramp_lut(f->full_scale, f->dead_zone);
    layer.codes.resize(d->values.size());
    for (std::size_t i = 0; i < d->values.size(); ++i) {
      const float v = d->values[i] * f->scale;
      // Code 0 stands for the full negative scale, so no data must not
      // borrow it: a cell without a difference is coded in the dead zone,
      // which the table leaves clear.
      if (std::isnan(v) || std::isinf(v)) {
        layer.codes[i] = 128;
        continue;
      }
      layer.codes[i] = static_cast<std::uint8_t>(
          std::clamp((std::clamp(v / f->full_scale, -1.0f, 1.0f) + 1.0f) * 127.5f, 0.0f, 255.0f));
    }
    return render_gridded_frame(std::move(layer), out);
  });
}

}  // namespace gustline
