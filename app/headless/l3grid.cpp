// --headless-l3grid PRODUCT SITE FILE: one gridded Level III product of a
// site as a grid layer over the command basemap.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "app/headless/basemap.hpp"
#include "app/headless/frame.hpp"
#include "app/headless/jobs.hpp"
#include "app/headless/offscreen.hpp"
#include "app/headless/view.hpp"
#include "app/render/field_ramps.hpp"
#include "base/number_text.hpp"
#include "dezova/products/level3/rasters.hpp"

namespace gustline {
namespace {

// Looks up a product word in a small table, runs that row's fetch for one site, reports the grid's
// extent and strongest cell, and draws the grid over the basemap. The row's overlay kind selects
// both the colour lookup and the opacity entry, so word, fetch and kind in a row must belong
// together. An unknown word or a rejected site text ends the job before the job frame is started.
struct L3Product {
  std::string_view name;
  GridOverlayKind kind;
  base::Result<dezova::ModelGrid> (*fetch)(const base::HttpClient&, std::string_view, const base::Clock&);
};

// The accepted words are gathered from these rows, so a new row extends them by itself; the list
// in the unknown-kind message is written by hand and has to be extended along with it.
constexpr L3Product kProducts[] = {
    {"dvl", GridOverlayKind::Vil, &dezova::level3::fetch_level3_dvl},
    {"eet", GridOverlayKind::EchoTops, &dezova::level3::fetch_level3_eet},
    {"hhc", GridOverlayKind::Hca, &dezova::level3::fetch_level3_hhc},
};

}  // namespace

std::span<const std::string_view> l3grid_kind_words() {
  return words_of_table<kProducts, &L3Product::name>();
}

base::Status run_headless_l3grid(const std::string& product, const std::string& site,
                                 const std::string& out) {
  const L3Product* chosen = nullptr;
  for (const auto& p : kProducts)
    if (p.name == product) chosen = &p;
  if (!chosen) return base::fail(fmt::format("unknown l3grid kind '{}' (dvl|eet|hhc)", product));
  if (auto ok = check_site_text(site); !ok) return ok;

  return run_in_job_frame([&](JobFrame& frame) -> base::Status {
    const auto raster = chosen->fetch(frame.client(), site, base::clock());
    if (!raster) return base::fail(fmt::format("no {} grid for {}: {}", product, site, raster.error()));

    std::size_t filled = 0;
    // Empty until the first filled cell, which seeds it through value_or. Cells of -5 and -3
    // therefore give -3, where a running maximum started at 0 would give 0.
    std::optional<float> max;
    for (float v : raster->values) {
      if (std::isnan(v)) continue;
      ++filled;
      max = std::max(max.value_or(v), v);
    }
    // A product with every cell below threshold is a calm-weather answer, not
    // an error: it still draws (the layer is then transparent), but there is
    // no strongest value to print.
    report("{} {} grid {}x{}  lon[{},{}] lat[{},{}]  filled {}  {}", product, site, raster->nx, raster->ny,
           base::fixed_number(raster->west, 2), base::fixed_number(raster->east, 2),
           base::fixed_number(raster->south, 2), base::fixed_number(raster->north, 2), filled,
           max ? "max " + base::fixed_number(*max, 2) : std::string("no values"));

    // Filled by position: north stands before south here, the reverse of the order in the report
    // above.
    const FieldGrid grid{raster->values,
                         static_cast<std::size_t>(raster->nx),
                         static_cast<std::size_t>(raster->ny),
                         raster->west,
                         raster->east,
                         raster->north,
                         raster->south};
    GridUpload layer = build_field_lut(chosen->kind, grid);
    // The default centre is the middle of the product's own grid: edges at -100 and -94 give
    // longitude -97.
    const HeadlessView view =
        camera_from_cam_env((raster->west + raster->east) / 2, (raster->north + raster->south) / 2, 7.0);
    HeadlessFrame f;
    HeadlessBasemap basemap = render_headless_basemap(view);
    const std::string_view note = basemap.note;
    move_basemap_into(std::move(basemap), f);
    f.grid_uploads.push_back(std::move(layer));
    // The opacity entry carries the overlay kind, so it has to name the same kind the layer was
    // built with.
    f.grid_opacities.emplace_back(chosen->kind, 1.0f);
    f.camera = headless_camera(view, headless_image_size());
    return render_offscreen_frame(std::move(f), out, note);
  });
}

}  // namespace gustline
