// --headless-mrms [PATH] and --headless-field [SLUG [PATH]]: the newest
// national MRMS grid of one product over the command basemap.

#include <fmt/core.h>

#include "app/headless/frame.hpp"
#include "app/headless/gridded.hpp"
#include "app/headless/jobs.hpp"
#include "base/number_text.hpp"
#include "dezova/feeds/models/mrms.hpp"

namespace gustline {
namespace {

// Fetches the newest MRMS grid of one product, summarises it and renders it over the basemap,
// along two roads. The composite job has a fixed product and uses the reflectivity coding; the
// field job finds its product and overlay kind by slug, reduces the grid to the texture limit and
// uses the colour lookup of that kind. In both, the statistics are taken from the grid as fetched.
struct FieldProduct {
  std::string_view slug;
  std::string_view product;
  GridOverlayKind kind;
};

// Several slugs may share a kind: the three rotation tracks differ in their product path but go
// through the same colour lookup. The slugs must stay unique, because the search in the field job
// runs through the whole table and keeps the last match.
constexpr FieldProduct kFieldProducts[] = {
    {"rotation30", "CONUS/RotationTrack30min_00.50", GridOverlayKind::Rotation},
    {"rotation60", "CONUS/RotationTrack60min_00.50", GridOverlayKind::Rotation},
    {"rotation120", "CONUS/RotationTrack120min_00.50", GridOverlayKind::Rotation},
    {"mesh", "CONUS/MESH_00.50", GridOverlayKind::Mesh},
    {"azshear", "CONUS/MergedAzShear_0-2kmAGL_00.50", GridOverlayKind::AzShear},
    {"qpe1h", "CONUS/MultiSensor_QPE_01H_Pass2_00.00", GridOverlayKind::Qpe1h},
    {"qpe24h", "CONUS/MultiSensor_QPE_24H_Pass2_00.00", GridOverlayKind::Qpe24h},
    {"preciptype", "CONUS/PrecipFlag_00.00", GridOverlayKind::PrecipType},
    {"flashflood", "CONUS/FLASH_QPE_ARI30M_00.00", GridOverlayKind::FlashFlood},
    {"hailswath", "CONUS/MESH_Max_1440min_00.50", GridOverlayKind::HailSwath},
};

// The command renders pass the largest texture edge any renderer here takes.
constexpr std::uint64_t kFieldTextureLimit = 8192;

}  // namespace

// Reads the slugs from the table itself, so the words offered to the option table cannot drift
// from the rows the job searches.
std::span<const std::string_view> mrms_field_slugs() {
  return words_of_table<kFieldProducts, &FieldProduct::slug>();
}

base::Status run_headless_mrms(const std::string& out) {
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    const auto grid = dezova::fetch_latest_mrms_grid(frame.client(), dezova::kMrmsComposite);
    if (!grid) return base::fail(grid.error());
    report("mrms grid {}x{}  lon [{},{}]  lat [{},{}]  time {}", grid->nx, grid->ny,
           base::fixed_number(grid->west, 2), base::fixed_number(grid->east, 2),
           base::fixed_number(grid->south, 2), base::fixed_number(grid->north, 2),
           grid_time_text(grid->valid_time));
    const auto s = summarize_grid(*grid);
    report("valid gates: {}  max dBZ: {}", s.filled, base::fixed_number(s.max, 1));
    return render_gridded_frame(reflectivity_grid_upload(GridOverlayKind::Mrms, *grid), out);
  });
}

base::Status run_headless_field(const std::string& slug, const std::string& out) {
  const FieldProduct* chosen = nullptr;
  for (const auto& p : kFieldProducts)
    if (p.slug == slug) chosen = &p;
  // The slug is settled before the job frame starts, so a wrong word costs no request. The list in
  // this message is written out by hand and must follow the table when a row is added or renamed.
  if (!chosen)
    return base::fail(
        fmt::format("unknown field slug '{}' (rotation30|rotation60|rotation120|mesh|azshear|qpe1h|"
                    "qpe24h|preciptype|flashflood|hailswath)",
                    slug));
  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    // Not const, unlike the grid in the composite job, because it is moved into the resampling
    // below.
    auto grid = dezova::fetch_latest_mrms_grid(frame.client(), chosen->product);
    if (!grid) return base::fail(grid.error());
    const auto s = summarize_grid(*grid);
    report("{} grid {}x{}  nonzero: {}  max: {}  time {}", slug, grid->nx, grid->ny, s.nonzero,
           base::fixed_number(s.max, 4), grid_time_text(grid->valid_time));
    // The move gives the fetched grid away, so the summary and the report have to come before this
    // step; from here on only the reduced grid is used.
    const auto reduced = dezova::resample_mrms_grid_parallel(std::move(*grid), kFieldTextureLimit);
    return render_gridded_frame(build_field_lut(chosen->kind, field_grid_of(reduced)), out);
  });
}

}  // namespace gustline
