// --headless-diff [FIELD [OUT]]: where two models disagree about one field,
// first minus second on the grid both cover, drawn blue (lower) to red
// (higher) over the command basemap.

#include <fmt/chrono.h>
#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/headless/frame.hpp"
#include "app/headless/gridded.hpp"
#include "app/headless/jobs.hpp"
#include "app/render/grid_overlay.hpp"
#include "base/number_text.hpp"
#include "base/numeric.hpp"
#include "dezova/feeds/models/global.hpp"
#include "dezova/feeds/models/hrrr.hpp"
#include "dezova/products/model_difference.hpp"

namespace gustline {
namespace {

struct DiffField {
  std::string_view word;
  bool global;  // GFS - ECMWF; otherwise HRRR - RAP
  dezova::GlobalField global_field;
  std::string_view name, level;
  double floor;
  float scale;
  std::string_view units;
  float dead_zone, full_scale;
};

const DiffField kDiffFields[] = {
    {"mslp", true, dezova::GlobalField::Mslp, "", "", 0, 0.01f, "hPa", 0.5f, 8.0f},
    {"gh500", true, dezova::GlobalField::Height500, "", "", 0, 0.1f, "dam", 1.0f, 12.0f},
    {"t2m", true, dezova::GlobalField::Temp2m, "", "", 0, 1.0f, "°C", 0.5f, 6.0f},
    {"wind10m", true, dezova::GlobalField::Wind10m, "", "", 0, base::kKnotsPerMetrePerSecondF, "kt", 2.0f, 20.0f},
    {"cape", false, {}, "CAPE", "surface", 0.0, 1.0f, "J/kg", 200.0f, 1500.0f},
    {"srh",
     false,
     {},
     "HLCY",
     "3000-0 m above ground",
     -std::numeric_limits<double>::infinity(),
     1.0f,
     "m²/s²",
     25.0f,
     150.0f},
};

std::string valid_text(base::SysTime t) {
  return fmt::format("{:%Y-%m-%d %H:%M:%S} UTC", std::chrono::floor<std::chrono::seconds>(t));
}

// The two models' grids, first minus second, with the texts of the report.
struct DiffPair {
  std::string_view first_name, second_name;
  std::string first_valid, second_valid;
  dezova::ModelGrid difference;
};

// One model after the other, the first's error ending the job before the
// second is asked.
base::Result<DiffPair> fetch_diff_pair(const base::HttpClient& client, const DiffField& f) {
  if (f.global) {
    using dezova::GlobalModel;
    auto gfs = dezova::fetch_global_model_field(client, 0, f.global_field, GlobalModel::Gfs);
    if (!gfs) return base::fail(gfs.error());
    auto ecmwf = dezova::fetch_global_model_field(client, 0, f.global_field, GlobalModel::Ecmwf);
    if (!ecmwf) return base::fail(ecmwf.error());
    auto d = dezova::difference_global_fields(f.global_field, gfs->grid, ecmwf->grid);
    if (!d) return base::fail(d.error());
    return DiffPair{dezova::global_model_name(GlobalModel::Gfs),
                    dezova::global_model_name(GlobalModel::Ecmwf),
                    valid_text(dezova::global_model_valid_time(*gfs)),
                    valid_text(dezova::global_model_valid_time(*ecmwf)), std::move(*d)};
  }
  const dezova::ModelFieldSpec spec{std::string(f.name), std::string(f.level), f.floor};
  auto first = dezova::find_latest_hrrr_run(client, spec, 0, dezova::RegionalModel::Hrrr);
  if (!first) return base::fail(first.error());
  auto second = dezova::find_latest_hrrr_run(client, spec, 0, dezova::RegionalModel::Rap);
  if (!second) return base::fail(second.error());
  auto d = dezova::difference_model_grids(first->grid, second->grid);
  if (!d) return base::fail(d.error());
  return DiffPair{"HRRR", "RAP", valid_text(first->run_time), valid_text(second->run_time), std::move(*d)};
}

}  // namespace

std::span<const std::string_view> difference_field_words() {
  return words_of_table<kDiffFields, &DiffField::word>();
}

base::Status run_headless_diff(const std::string& word, const std::string& out) {
  const DiffField* f = nullptr;
  for (const auto& d : kDiffFields)
    if (d.word == word) f = &d;
  if (!f) return base::fail(fmt::format("unknown difference field '{}'", word));

  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    auto pair = fetch_diff_pair(frame.client(), *f);
    if (!pair) return base::fail(pair.error());
    const dezova::ModelGrid* d = &pair->difference;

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
    report("{} ({}) \u2212 {} ({}) {}: {}x{} of {} finite, spread {}..{}, middle 90% {}..{}, median {} {}",
           pair->first_name, pair->first_valid, pair->second_name, pair->second_valid, word, d->nx, d->ny,
           finite.size(), base::fixed_number(finite.front() * f->scale, 2),
           base::fixed_number(finite.back() * f->scale, 2), base::fixed_number(pct(0.05), 2),
           base::fixed_number(pct(0.95), 2), base::fixed_number(pct(0.5), 2), f->units);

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
