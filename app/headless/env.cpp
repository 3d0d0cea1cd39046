// --headless-env [FIELD] [OUT]: one storm-environment field (instability or
// storm-relative helicity) of the newest HRRR analysis over the command basemap.

#include <fmt/chrono.h>
#include <fmt/core.h>

#include <cmath>
#include <limits>

#include "app/headless/frame.hpp"
#include "app/headless/gridded.hpp"
#include "app/headless/jobs.hpp"
#include "base/number_text.hpp"
#include "dezova/feeds/models/hrrr.hpp"

namespace gustline {
namespace {

struct EnvField {
  std::string_view slug;
  std::string_view name;
  std::string_view level;
  GridOverlayKind kind;
  double floor;
};

constexpr double kEnvNoFloor = -std::numeric_limits<double>::infinity();
constexpr EnvField kEnvFields[] = {
    {"sbcape", "CAPE", "surface", GridOverlayKind::Cape, 0.0},
    {"mlcape", "CAPE", "90-0 mb above ground", GridOverlayKind::Cape, 0.0},
    {"srh1", "HLCY", "1000-0 m above ground", GridOverlayKind::Srh, kEnvNoFloor},
    {"srh3", "HLCY", "3000-0 m above ground", GridOverlayKind::Srh, kEnvNoFloor},
};

struct EnvRange {
  std::size_t filled = 0;
  float min = std::numeric_limits<float>::max();
  float max = -std::numeric_limits<float>::max();
};

EnvRange env_range(const dezova::ModelGrid& g) {
  EnvRange r;
  for (const float v : g.values) {
    if (std::isnan(v)) continue;
    ++r.filled;
    r.min = std::min(r.min, v);
    r.max = std::max(r.max, v);
  }
  return r;
}

}  // namespace

std::span<const std::string_view> env_field_slugs() {
  return words_of_table<kEnvFields, &EnvField::slug>();
}

base::Status run_headless_env(const std::string& slug, const std::string& out) {
  const EnvField* field = nullptr;
  for (const auto& f : kEnvFields)
    if (f.slug == slug) field = &f;
  if (!field) return base::fail(fmt::format("unknown env slug '{}' (sbcape|mlcape|srh1|srh3)", slug));
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    const dezova::ModelFieldSpec spec{std::string(field->name), std::string(field->level), field->floor};
    auto f = dezova::find_latest_hrrr_run(frame.client(), spec, 0, dezova::RegionalModel::Hrrr);
    if (!f) return base::fail(f.error());
    const auto range = env_range(f->grid);
    const auto run = std::chrono::floor<std::chrono::seconds>(f->run_time);
    const auto valid = std::chrono::floor<std::chrono::seconds>(dezova::hrrr_valid_time(*f));
    report("{} ({}:{}) regrid {}x{}  filled {}  range [{},{}]  run {:%Y-%m-%d %HZ} valid {:%Y-%m-%d %H:%MZ}",
           field->slug, field->name, field->level, f->grid.nx, f->grid.ny, range.filled,
           base::fixed_number(range.min, 1), base::fixed_number(range.max, 1), run, valid);
    return render_gridded_frame(build_field_lut(field->kind, field_grid_of(f->grid)), out);
  });
}

}  // namespace gustline
