// The gridded layers: which field, level, model and floor each request asks
// the run finder for, and the layers made of two grids.

#include <fmt/chrono.h>
#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>

#include "app/settings/grid_overlay_kind.hpp"
#include "app/tasks/layer_arms.hpp"
#include "base/number_text.hpp"
#include "dezova/analysis/banding.hpp"
#include "dezova/analysis/contours.hpp"
#include "dezova/feeds/models/contour_fields.hpp"
#include "dezova/feeds/models/global.hpp"
#include "dezova/feeds/models/hrrr.hpp"
#include "dezova/feeds/models/mrms.hpp"
#include "dezova/feeds/models/regrid.hpp"
#include "dezova/feeds/models/severe_composite.hpp"
#include "dezova/products/level3/rasters.hpp"
#include "dezova/products/model_difference.hpp"

namespace gustline::layer_arms {
namespace {

using dezova::ModelFieldSpec;
using dezova::RegionalModel;
// No value lies below negative infinity, so a field asked for with this floor keeps its whole
// range. Helicity needs that, because its negative values carry meaning too.
constexpr double kLayerGridArmsNoFloor = -std::numeric_limits<double>::infinity();

// Requests carry the overlay as a raw byte; casting the enumerator, not the byte, lets the arms
// compare without first proving the byte names a real overlay.
constexpr std::uint8_t overlay_byte(GridOverlayKind k) { return static_cast<std::uint8_t>(k); }

// The selector byte as a model; a byte past the last model is refused rather
// than handed on as a model that does not exist.
base::Result<RegionalModel> regional_model(std::uint8_t byte) {
  // The byte is unsigned, so one upper bound is enough. It takes Nbm to be the highest model: one
  // added after it is refused until this bound moves.
  if (byte > static_cast<std::uint8_t>(RegionalModel::Nbm))
    return base::fail(fmt::format("unknown regional model {}", byte));
  return static_cast<RegionalModel>(byte);
}

// Common tail of the run finder arms: an error passes through unchanged, and a field gives up its
// grid by move, so the cells are not copied. The overlay byte goes back with the grid.
Reply grid_of(base::Result<dezova::HrrrField> field, std::uint8_t overlay) {
  if (!field) return base::fail(std::move(field.error()));
  return layer_payload::Grid{std::move(field->grid), overlay};
}

// Day, hour and minute in UTC, without month or year: 18:05:42 on the 7th reads "07 18:05Z".
// Seconds are dropped, not rounded.
std::string valid_label(base::SysTime t) {
  return fmt::format("{:%d %H:%M}Z", std::chrono::floor<std::chrono::seconds>(t));
}

}  // namespace

// Three overlays come through here. CAPE and helicity replace the default field; any other overlay
// byte keeps REFC and is still returned under its own number.
Reply regional_field(const base::HttpClient& client, const layer_request::RegionalField& r,
                     const base::Clock& clock) {
  const auto model = regional_model(r.model);
  if (!model) return base::fail(model.error());
  // The third value is the floor. It is -30 here because reflectivity in dBZ runs below zero, so
  // the 0 used for CAPE would not suit it.
  ModelFieldSpec spec{"REFC", "entire atmosphere", -30};
  // A non-zero layer flag picks the 90 mb layer over the surface. For helicity the depth is pasted
  // in front of "000", so 3 gives "3000-0 m above ground" and 1 gives "1000-0 m above ground".
  if (r.overlay == overlay_byte(GridOverlayKind::Cape))
    spec = {"CAPE", r.layer_flag ? "90-0 mb above ground" : "surface", 0};
  else if (r.overlay == overlay_byte(GridOverlayKind::Srh))
    spec = {"HLCY", fmt::format("{}000-0 m above ground", r.helicity_km), kLayerGridArmsNoFloor};
  return grid_of(dezova::find_latest_hrrr_run(client, spec, 0, *model, clock), r.overlay);
}

// Picks field, level and model by overlay. The tests run in order and the last return has none, so
// a new overlay needs its own test above it or it is answered with MASSDEN.
Reply hrrr_product(const base::HttpClient& client, const layer_request::HrrrProduct& r, const base::Clock& clock) {
  // Hour 0 becomes 1 and hour 6 stays 6. Only updraft helicity and thunder probability use this;
  // the other two fields pass the requested hour as it is, 0 included. The explicit type is needed
  // because the literal 1 is an int.
  const auto at_least_one = std::max<std::uint8_t>(r.hour, 1);
  if (r.overlay == overlay_byte(GridOverlayKind::UpdraftHelicity))
    return grid_of(dezova::fetch_hrrr_forecast_hours(client, {"MXUPHL", "5000-2000 m above ground", 0},
                                                     at_least_one, clock),
                   r.overlay);
  if (r.overlay == overlay_byte(GridOverlayKind::Snowfall))
    return grid_of(dezova::find_latest_hrrr_run(client, {"ASNOW", "surface", 0}, r.hour, RegionalModel::Hrrr, clock),
                   r.overlay);
  // The one product here taken from Nbm instead of Hrrr.
  if (r.overlay == overlay_byte(GridOverlayKind::ThunderProb))
    return grid_of(
        dezova::find_latest_hrrr_run(client, {"TSTM", "surface", 0}, at_least_one, RegionalModel::Nbm, clock),
        r.overlay);
  return grid_of(
      dezova::find_latest_hrrr_run(client, {"MASSDEN", "8 m above ground", 0}, r.hour, RegionalModel::Hrrr, clock),
      r.overlay);
}

namespace {

// Range checks shared by the plain global layer and the model difference. Both bytes are checked
// before the casts, so a bad selector fails without a fetch.
base::Result<dezova::GlobalModelField> global_model_field(const base::HttpClient& client, std::uint16_t step,
                                                          std::uint8_t field, std::uint8_t model,
                                                          const base::Clock& clock) {
  if (field > static_cast<std::uint8_t>(dezova::GlobalField::Precip))
    return base::fail(fmt::format("unknown global field {}", field));
  if (model > static_cast<std::uint8_t>(dezova::GlobalModel::Ecmwf))
    return base::fail(fmt::format("unknown global model {}", model));
  return dezova::fetch_global_model_field(client, step, static_cast<dezova::GlobalField>(field),
                                          static_cast<dezova::GlobalModel>(model), clock);
}

}  // namespace

Reply global_field(const base::HttpClient& client, const layer_request::GlobalField& r, const base::Clock& clock) {
  auto f = global_model_field(client, r.step_hours, r.field, r.model, clock);
  if (!f) return base::fail(std::move(f.error()));
  return layer_payload::Grid{std::move(f->grid), r.overlay};
}

// Fetches one field from models 0 and 1, labels each with its valid time and subtracts the grids.
// Fields 0 to 4 are global ones; 6 is helicity and the other numbers above 4, such as 5, are CAPE,
// both from the regional models.
Reply model_difference(const base::HttpClient& client, const layer_request::ModelDifference& r,
                       const base::Clock& clock) {
  struct Labelled {
    dezova::ModelGrid grid;
    std::string label;
  };
  std::function<base::Result<Labelled>(std::uint8_t)> fetch;
  if (r.field <= 4) {
    fetch = [&](std::uint8_t model) -> base::Result<Labelled> {
      auto f = global_model_field(client, r.step_hours, r.field, model, clock);
      if (!f) return base::fail(std::move(f.error()));
      // Braces evaluate left to right, so the grid has already been moved out when the valid time
      // is read. That call must not need the grid's cells.
      return Labelled{std::move(f->grid), valid_label(dezova::global_model_valid_time(*f))};
    };
  } else {
    const ModelFieldSpec spec = r.field == 6
                                    ? ModelFieldSpec{"HLCY", "3000-0 m above ground", kLayerGridArmsNoFloor}
                                    : ModelFieldSpec{"CAPE", "surface", 0};
    // The spec is captured by value because it ends with this else block, while the lambda is
    // called after it. Client, request and clock outlive the calls and stay references.
    fetch = [&, spec](std::uint8_t model) -> base::Result<Labelled> {
      auto f = dezova::find_latest_hrrr_run(client, spec, 0, static_cast<RegionalModel>(model), clock);
      if (!f) return base::fail(std::move(f.error()));
      return Labelled{std::move(f->grid), valid_label(dezova::hrrr_valid_time(*f))};
    };
  }
  // Both models at once: the second on its own thread while this one fetches the first.
  auto second_job = std::async(std::launch::async, fetch, std::uint8_t{1});
  // Both threads use the same client and clock, so these must allow concurrent calls.
  auto first = fetch(0);
  // The join comes before the error checks, so a failure of the first model still waits for the
  // second. If both fail, the first one's error is reported.
  auto second = second_job.get();
  if (!first) return base::fail(std::move(first.error()));
  if (!second) return base::fail(std::move(second.error()));
  // The same split at 4 as above must hold here: only global fields have a GlobalField number to
  // hand to the difference. The grid order matches the label order in the payload.
  auto d = r.field <= 4 ? dezova::difference_global_fields(static_cast<dezova::GlobalField>(r.field),
                                                           first->grid, second->grid)
                        : dezova::difference_model_grids(first->grid, second->grid);
  if (!d) return base::fail(std::move(d.error()));
  return layer_payload::ModelDifference{std::move(*d), std::move(first->label), std::move(second->label)};
}

Reply level3_grid(const base::HttpClient& client, const layer_request::Level3Grid& r, const base::Clock& clock) {
  // Starts as a failure, so an overlay that matches no branch falls through to the error below.
  base::Result<dezova::ModelGrid> grid = base::fail("");
  if (r.overlay == overlay_byte(GridOverlayKind::Vil))
    grid = dezova::level3::fetch_level3_dvl(client, r.site, clock);
  else if (r.overlay == overlay_byte(GridOverlayKind::EchoTops))
    grid = dezova::level3::fetch_level3_eet(client, r.site, clock);
  else if (r.overlay == overlay_byte(GridOverlayKind::Hca))
    grid = dezova::level3::fetch_level3_hhc(client, r.site, clock);
  // The raster fetchers give no reason: a product that cannot be had reads
  // as no grid for the site, like an overlay without a raster.
  if (!grid) return base::fail("no L3 grid for " + r.site);
  return layer_payload::Grid{std::move(*grid), r.overlay};
}

// Samples the heights of two temperature levels at one point. The fetches run one after the other,
// so a failed first one saves the second.
Reply freezing_levels(const base::HttpClient& client, const layer_request::FreezingLevels& r,
                      const base::Clock& clock) {
  auto zero = dezova::find_latest_hrrr_run(client, {"HGT", "0C isotherm", kLayerGridArmsNoFloor}, 0,
                                           RegionalModel::Hrrr, clock);
  if (!zero) return base::fail(std::move(zero.error()));
  auto cold = dezova::find_latest_hrrr_run(client, {"HGT", "253 K level", kLayerGridArmsNoFloor}, 0,
                                           RegionalModel::Hrrr, clock);
  if (!cold) return base::fail(std::move(cold.error()));
  // The sampler takes longitude before latitude.
  const auto a = dezova::sample_mrms_grid_at(zero->grid, r.lon, r.lat);
  const auto b = dezova::sample_mrms_grid_at(cold->grid, r.lon, r.lat);
  // Both heights are required; one alone is not sent as a partial answer.
  if (!a || !b)
    return base::fail(
        fmt::format("no freezing levels at {},{}", base::plain_number(r.lon), base::plain_number(r.lat)));
  return layer_payload::FreezingLevels{static_cast<double>(*a), static_cast<double>(*b), r.site};
}

// Fetches the reflectivity mosaic and the precipitation flags at once, then computes bands with
// the flags as a class filter.
Reply snow_bands(const base::HttpClient& client, const base::Clock& clock) {
  auto flags_job = std::async(std::launch::async, [&] {
    return dezova::fetch_latest_mrms_grid(client, "CONUS/PrecipFlag_00.00", clock);
  });
  auto reflectivity = dezova::fetch_latest_mrms_grid(client, "CONUS/MergedReflectivityQCComposite_00.50", clock);
  // Joined before either error return, since the job holds references to this call's arguments.
  auto flags = flags_job.get();
  if (!reflectivity) return base::fail(std::move(reflectivity.error()));
  if (!flags) return base::fail(std::move(flags.error()));
  // Snow and its mixed-precipitation neighbour of the flag grid.
  static constexpr std::int32_t kSnowCodes[] = {3, 4};
  auto layer = dezova::compute_banding_layer(*reflectivity, dezova::BandingClassFilter{*flags, kSnowCodes});
  // No layer counts as a failure, so no empty grid is sent.
  if (!layer) return base::fail("the mosaic came back empty");
  return layer_payload::Grid{std::move(*layer), overlay_byte(GridOverlayKind::SnowBands)};
}

// Turns one field into contour lines. Kinds with a descriptor are read straight from a model run;
// the others are computed as severe composites. Both paths fill the grid and valid time that the
// tracing uses.
Reply contours(const base::HttpClient& client, const layer_request::Contours& r, const base::Clock& clock) {
  using dezova::ContourKind;
  // Kind 0 means no contours, and a number past StpEff is refused with the same message.
  if (r.kind == 0 || r.kind > static_cast<std::uint8_t>(ContourKind::StpEff)) return base::fail("contour Off");
  const auto kind = static_cast<ContourKind>(r.kind);
  const auto model = regional_model(r.model);
  if (!model) return base::fail(model.error());
  dezova::ModelGrid grid;
  base::SysTime valid{};
  if (const auto descriptor = dezova::hrrr_field_descriptor(kind)) {
    auto f = dezova::find_latest_hrrr_run(
        client, {std::string(descriptor->grib_name), std::string(descriptor->level), kLayerGridArmsNoFloor},
        0, *model, clock);
    if (!f) return base::fail(std::move(f.error()));
    // Values are converted in place before tracing, so the lines follow the displayed values, not
    // the raw ones.
    for (float& v : f->grid.values) v = dezova::contour_display_value(kind, v);
    valid = dezova::hrrr_valid_time(*f);
    // Traced through the cells' centres, a line stands where the field
    // crosses its level, not up to a cell off.
    grid = dezova::regridded_cell_centres(std::move(f->grid), dezova::regional_model_cell_size(*model));
  } else {
    // Shifts the contour kind to a composite number: Stp itself gives 0, the next kind 1. This
    // holds only while both enums keep the same order from Stp on and each kind below Stp has a
    // descriptor.
    const auto param = static_cast<dezova::SevereParam>(r.kind - static_cast<std::uint8_t>(ContourKind::Stp));
    auto g = dezova::compute_severe_composite_grids(client, param, *model, clock);
    if (!g) return base::fail(std::move(g.error()));
    valid = std::chrono::floor<std::chrono::milliseconds>(g->valid_time);
    grid = std::move(*g);
  }
  return layer_payload::Contours{dezova::trace_field_contours(grid, dezova::contour_interval(kind)), valid, r.kind};
}

}  // namespace gustline::layer_arms
