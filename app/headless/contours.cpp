// --headless-contours [KIND]: contour lines of one field of the newest HRRR
// analysis, summarised on one line.

#include <fmt/chrono.h>
#include <fmt/core.h>

#include <cmath>
#include <limits>

#include "app/headless/frame.hpp"
#include "app/headless/gridded.hpp"
#include "app/headless/jobs.hpp"
#include "base/number_text.hpp"
#include "dezova/analysis/contours.hpp"
#include "dezova/feeds/models/contour_fields.hpp"
#include "dezova/feeds/models/hrrr.hpp"
#include "dezova/feeds/models/regrid.hpp"
#include "dezova/feeds/models/severe_composite.hpp"

namespace gustline {
namespace {

using dezova::ContourKind;

struct ContourWord {
  std::string_view word;
  ContourKind kind;
  float step;
};

constexpr ContourWord kWords[] = {
    {"mslp", ContourKind::Mslp, 2},
    {"t2m", ContourKind::T2m, 5},
    {"td2m", ContourKind::Td2m, 5},
    {"cape", ContourKind::Cape, 500},
    {"srh", ContourKind::Srh, 100},
    {"stp", ContourKind::Stp, 0.5},
    {"scp", ContourKind::Scp, 2},
    {"ehi", ContourKind::Ehi, 1},
    {"lapse700", ContourKind::Lapse700500, 0.5},
    {"lapse850", ContourKind::Lapse850500, 0.5},
    {"ebwd", ContourKind::EffShear, 10},
    {"esrh", ContourKind::EffSrh, 100},
    {"stpeff", ContourKind::StpEff, 0.5},
};

}  // namespace

std::span<const std::string_view> contour_field_words() {
  return words_of_table<kWords, &ContourWord::word>();
}

float contour_step_for_range(float step, float lo, float hi) {
  if (!(step > 0) || !std::isfinite(lo) || !std::isfinite(hi)) return step;
  // Whole multiples of the step between the extremes; a field that spans more
  // than the tracer's level cap is drawn at a multiple of the step, so its
  // highest lines are kept rather than dropped.
  const double first = std::ceil(lo / step), last = std::floor(hi / step);
  const double levels = last - first + 1;
  if (levels <= static_cast<double>(dezova::kMaxContourLevels)) return step;
  for (int k = 2;; ++k) {
    const double f = std::ceil(lo / (step * k)), l = std::floor(hi / (step * k));
    if (l - f + 1 <= static_cast<double>(dezova::kMaxContourLevels)) return step * static_cast<float>(k);
  }
}

base::Status run_headless_contours(const std::string& keyword) {
  const ContourWord* chosen = nullptr;
  for (const auto& w : kWords)
    if (w.word == keyword) chosen = &w;
  if (!chosen) {
    std::string words;
    for (const auto w : contour_field_words()) words += fmt::format("{}{}", words.empty() ? "" : "|", w);
    return base::fail(fmt::format("unknown contour kind '{}' ({})", keyword, words));
  }
  const auto descriptor = dezova::hrrr_field_descriptor(chosen->kind);
  // The composites follow the single fields in the same order as their parameters.
  const bool composite = chosen->kind >= ContourKind::Stp;
  if (!descriptor && !composite)
    return base::fail(fmt::format("the severe composite '{}' is {}", keyword, kNotInThisBuild));

  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    base::Result<dezova::ModelGrid> grid = base::fail("");
    base::SysTime valid{};
    if (descriptor) {
      auto f = dezova::find_latest_hrrr_run(
          frame.client(), {std::string(descriptor->grib_name), std::string(descriptor->level)}, 0,
          dezova::RegionalModel::Hrrr);
      if (!f) return base::fail(f.error());
      valid = dezova::hrrr_valid_time(*f);
      grid = dezova::regridded_cell_centres(std::move(f->grid),
                                            dezova::regional_model_cell_size(dezova::RegionalModel::Hrrr));
    } else {
      const auto param = static_cast<dezova::SevereParam>(static_cast<int>(chosen->kind) -
                                                          static_cast<int>(ContourKind::Stp));
      grid = dezova::compute_severe_composite_grids(frame.client(), param, dezova::RegionalModel::Hrrr);
      if (!grid) return base::fail(grid.error());
      valid = std::chrono::time_point_cast<std::chrono::milliseconds>(grid->valid_time);
    }
    auto* f = &*grid;
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    for (float& v : f->values) {
      v = dezova::contour_display_value(chosen->kind, v);
      if (!std::isfinite(v)) continue;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    const float step = contour_step_for_range(chosen->step, lo, hi);
    const auto lines = dezova::trace_field_contours(*f, step);
    float low = std::numeric_limits<float>::infinity(), high = -low;
    std::size_t longest = 0;
    for (const auto& l : lines) {
      low = std::min(low, l.level);
      high = std::max(high, l.level);
      longest = std::max(longest, l.points.size());
    }
    report("{}: {} lines, levels {}-{} step {}, longest {} pts, valid {}", keyword, lines.size(),
           base::plain_number(low), base::plain_number(high), base::plain_number(step), longest,
           fmt::format("{:%H:%MZ}", std::chrono::floor<std::chrono::seconds>(valid)));
    return {};
  });
}

}  // namespace gustline
