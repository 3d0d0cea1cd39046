#pragma once
// The catalogue's "Layer options" section under Radar: short option rows for
// each layer that is on (model and forecast hour, accumulation windows,
// outlook days and hazard, alert categories, detector thresholds) and five
// rows always there (convective, rainfall and winter outlook days, the
// environment model, the contour field). The view holds the values from the
// record; the body returns the options it changed with what the change sets
// in motion, which the panel's apply step writes after every window drew.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/settings/enums.hpp"
#include "base/clock.hpp"
#include "app/settings/grid_overlay_kind.hpp"
#include "dezova/analysis/detector_tuning.hpp"

namespace date {
class time_zone;
}

namespace gustline {

// Everything the section edits: layer options of the record and the few
// settings keys (spotter range, echo top, lightning window, GOES-West, the
// detector thresholds). Ranges are held by `hold_layer_option_ranges`.
struct LayerOptionValues {
  std::uint8_t spc_outlook_day = 0;  // 0 off, 1..8
  std::uint8_t spc_hazard = 0;       // categorical, tornado, wind, hail
  std::uint8_t rainfall_outlook_day = 0, winter_impacts_day = 0;  // 0 off, 1..3
  std::uint16_t rotation_window_min = 30, hail_swath_window_min = 1440, snow_analysis_window_h = 24;
  bool scit_tracks = true, arrival_cones = false;
  std::uint8_t nowcast_lead_min = 15;
  std::array<bool, 6> alert_filter{true, true, true, true, true, true};
  bool tropical_wind_on = false;
  std::uint8_t tropical_wind_kt = 34;
  bool storm_surge = false;
  std::uint8_t global_model = 0;  // GFS, ECMWF
  std::uint16_t global_forecast_hour = 0;
  std::uint8_t diff_field = 0;
  std::uint8_t environment_model = 0;  // HRRR 3 km, RAP analysis, (2), NAM 3 km nest
  ContourField contour_field = ContourField::Off;
  std::uint8_t future_radar_hour = 1;
  std::uint8_t cape_parcel = 0;   // SB, ML
  std::uint8_t srh_depth_km = 3;  // 1 or 3
  double spotter_range_km = 230;
  float etop_dbz = 18.5f;
  std::uint16_t lightning_minutes = 5;
  bool glm_goes_west = false;
  dezova::DetectorTuning detectors;
  friend bool operator==(const LayerOptionValues&, const LayerOptionValues&) = default;
};

// Typed values may be anything ("1e999", NaN): each number back inside its
// range, a value that is not finite at its default.
void hold_layer_option_ranges(LayerOptionValues& values);
// `v` held to [lo, hi]; not finite: `fallback` (held to the range).
double clamp_layer_value(double v, double lo, double hi, double fallback);

struct LayerOptionsView {
  std::unordered_set<GridOverlayKind> fields;  // the active pane's gridded fields
  bool spotters = false, cells = false, nowcast = false, alerts = false, tropical = false, tbss = false,
       zdr_columns = false, glm = false;  // overlays on
  std::string site;         // the active pane's radar ("—" without one)
  std::string mosaic_note;  // the frame's account of the mosaic
  // Valid-time labels of the two grids the difference on screen compares
  // (model A's, model B's); none before the first difference arrives.
  std::optional<std::pair<std::string, std::string>> diff_valid_times;
  // When the future-radar frame on screen is the chosen hour's: its valid
  // time as the clock setting shows times; none while it loads.
  std::optional<std::string> future_radar_valid;
  LayerOptionValues values;
};

// The mosaic's line: live only; "building…" until it holds a site; else its
// sites and the age of its oldest scan in whole minutes (0 when not known,
// never below 0).
std::string mosaic_status_text(bool at_newest, const std::vector<std::string>& sites,
                               std::chrono::sys_time<std::chrono::nanoseconds> oldest,
                               std::chrono::sys_time<std::chrono::nanoseconds> now);

// The groups of the section, in its order; only those whose condition holds.
enum class LayerOptionGroup : std::uint8_t {
  GlobalModel,
  ModelDiff,
  Lightning,
  GoesWest,
  Spotters,
  SpcOutlook,
  RainfallOutlook,
  WinterImpacts,
  Environment,
  Contours,
  RotationTracks,
  HailSwaths,
  Mosaic,
  FutureRadar,
  Cape,
  Helicity,
  StormCells,
  Nowcast,
  NwsAlerts,
  Tropical,
  SnowAnalysis,
  DerivedProducts,
  HailSpike,
  ZdrColumns,
  FlashDensity,
  ResetDetectors,
  Level3Grids,
};
std::vector<LayerOptionGroup> visible_layer_option_groups(const LayerOptionsView& view);

// "GFS minus ECMWF, in hPa. Red = GFS higher, blue = ECMWF, higher; ..."
std::string model_diff_explanation(std::uint8_t diff_field);
// Under the explanation: "Both valid <time>." for equal texts, else
// "⚠ <A> valid <a>, <B> valid <b> — not the same time."; none without times.
std::optional<std::string> model_diff_valid_line(std::uint8_t diff_field,
                                                 const std::optional<std::pair<std::string, std::string>>& times);
// The two valid-time labels of the difference on screen, from the text the
// frame files it under ("20 13:00Z − 20 12:00Z", model A's first); none
// for any other text.
std::optional<std::pair<std::string, std::string>> model_diff_valid_times(std::string_view description);
// The valid time of the newest HRRR field in `zone` (UTC without one),
// when that field is `hour` hours into its run; else none.
std::optional<std::string> future_radar_valid_label(std::optional<base::SysTime> run, std::optional<base::SysTime> valid,
                                                    std::uint8_t hour, const date::time_zone* zone);
// "FORECAST +<hour>h — valid <time>".
std::string future_radar_valid_line(std::uint8_t hour, std::string_view valid);
// The contour fields offered: all fourteen, without "STP (fixed)" unless the
// environment is HRRR 3 km.
std::vector<ContourField> list_contour_field_choices(std::uint8_t environment_model);

struct LayerOptionRequests {
  bool layers_changed = false, spc_outlook_changed = false, winter_outlook_changed = false,
       rainfall_outlook_changed = false;
  // Gridded layers whose last fetch is forgotten, so they are fetched anew.
  std::vector<GridOverlayKind> refetch;
  friend bool operator==(const LayerOptionRequests&, const LayerOptionRequests&) = default;
};
// The options in the order of `LayerOptionValues`, one name per field: an
// edit names the ones it changed.
#define GUSTLINE_LAYER_OPTION_FIELDS(X)                                                                   \
  X(spc_outlook_day) X(spc_hazard) X(rainfall_outlook_day) X(winter_impacts_day) X(rotation_window_min)  \
  X(hail_swath_window_min) X(snow_analysis_window_h) X(scit_tracks) X(arrival_cones) X(nowcast_lead_min) \
  X(alert_filter) X(tropical_wind_on) X(tropical_wind_kt) X(storm_surge) X(global_model)                 \
  X(global_forecast_hour) X(diff_field) X(environment_model) X(contour_field) X(future_radar_hour)       \
  X(cape_parcel) X(srh_depth_km) X(spotter_range_km) X(etop_dbz) X(lightning_minutes) X(glm_goes_west)   \
  X(detectors)

enum class LayerOption : std::uint8_t {
#define GUSTLINE_LAYER_OPTION_NAME(name) name,
  GUSTLINE_LAYER_OPTION_FIELDS(GUSTLINE_LAYER_OPTION_NAME)
#undef GUSTLINE_LAYER_OPTION_NAME
};
std::string_view layer_option_name(LayerOption option);

// What the section changed: the options that differ from the values it was
// drawn from (in field order) and those values edited. Only the named ones
// are written back, so an option another step changed in the same frame
// keeps that change.
struct LayerOptionsEdit {
  std::vector<LayerOption> changed;
  LayerOptionValues values;
  friend bool operator==(const LayerOptionsEdit&, const LayerOptionsEdit&) = default;
};
// None when the two hold the same values.
std::optional<LayerOptionsEdit> layer_options_edit_between(const LayerOptionValues& drawn_from,
                                                           const LayerOptionValues& edited);

struct LayerOptionsOutcome {
  std::optional<LayerOptionsEdit> edit;
  LayerOptionRequests requests;
};
// The section's body into the current window.
LayerOptionsOutcome draw_layer_options(const LayerOptionsView& view);

// The environment model changed from `before` to `values.environment_model`:
// the CAPE and helicity fields are fetched again, "STP (fixed)" (HRRR only)
// falls back to Off, and the section reports a change.
void apply_environment_change(std::uint8_t before, LayerOptionValues& values, LayerOptionRequests& requests);

}  // namespace gustline
